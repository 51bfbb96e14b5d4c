#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "batch/wedge_colors.h"
#include "core/color/color_profile.h"

namespace tondoreel {

// One video's colours as --colors-only printed them.
struct ColorLine {
    QString video;  // every byte kept (batch/name_text.h)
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

// The longest line read_color_lines_from takes: several times what the longest name and 3600
// colours need, low enough that a file without newlines cannot exhaust memory.
inline constexpr qsizetype MAX_COLOR_LINE_BYTES = 1 << 20;

// The colour lines of `source` ("-" is standard input), read as they come with the rules of
// read_color_lines; a line longer than MAX_COLOR_LINE_BYTES refuses the input too, and a file
// that cannot be read gives the system's reason as the error.
ColorLines read_color_lines_from(const QString& source);

}  // namespace tondoreel
