#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "batch/processing_worker.h"
#include "core/color/color_profile.h"

namespace tondoreel {

// One video's colours as --colors-only printed them.
struct ColorLine {
    QString video;  // every byte kept (name_text.h)
    ProfileType profile = DEFAULT_PROFILE;
    WedgeColors colors;
};

// The colour lines of a file, or the first reason to refuse it.
struct ColorLines {
    std::vector<ColorLine> lines;
    QString error;  // "line N: what is wrong"
};

// Reads the JSON lines that --colors-only or --json printed. Lines of videos that failed
// ("error") or were skipped are passed over, blank lines too; any other line must be an object with
// a string "video", a known "profile" and "colors": 1 to 3600 lists of three whole numbers 0 to
// 255. The video's name must end in a file name (not "/", "." or "..") and hold no NUL: its
// palette is named after that last component (output_path_inside). One bad line refuses the
// whole input, so that nothing is drawn from a damaged file.
ColorLines read_color_lines(const QByteArray& bytes);

}  // namespace tondoreel
