#pragma once

#include <QString>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/naming/path_bytes.h"

namespace tondoreel {

// Names of files as text, for both front ends. A name on Linux is bytes that need not be UTF-8;
// Qt's text is UTF-16. Which conversion a caller needs depends on what the text must guarantee,
// so there are three, each named by that guarantee:
//
// - display text: for the window, events and messages. Decoded the way Qt decodes file names, so
//   it matches what QFileInfo and the file dialogs show; a byte that is not valid in the system's
//   encoding shows as a replacement character, and nothing ever throws.
// - exact text: every byte kept, so that the text turns back into the very same name. A byte
//   that is not part of valid UTF-8 becomes the lone surrogate U+DC80..U+DCFF carrying it (the
//   "surrogate escape" Python uses for file names); valid UTF-8 decodes as usual.
// - terminal text: exact text made safe to print on a terminal.
//
// The core side of names (a path's bytes, its last component) is core/naming/path_bytes.h,
// included here so that one header serves the programs.

// A path as display text, in the system's native form (backslashes on Windows).
QString display_text(const std::filesystem::path& path);

// Bytes from the system (a file name, an exception's message holding one) as display text.
QString display_text_from_bytes(std::string_view bytes);

// The path that a display text names, encoded the way the system's file functions expect; a
// text made by display_text gives back the same path.
std::filesystem::path display_path(const QString& text);

// The display text of a path's last component (last_component: trailing separators ignored):
// "Movie.mp4" for "/v/Movie.mp4", "Trip.mov" for "/v/Trip.mov/", empty for a root.
QString display_file_name(const std::filesystem::path& path);

// Bytes, or a path's bytes, as exact text, and back: exact_bytes(exact_text_from_bytes(b)) == b
// for any bytes b.
QString exact_text_from_bytes(std::string_view bytes);
std::string exact_bytes(const QString& text);

inline QString exact_text(const std::filesystem::path& path) {
    return exact_text_from_bytes(path_to_bytes(path));
}
inline std::filesystem::path exact_path(const QString& text) {
    return path_from_bytes(exact_bytes(text));
}

// `text` made safe to show on a terminal: a name with a newline or an escape sequence must not
// move the cursor, clear the screen or fake another line. Line feed, tab and carriage return
// show as \n, \t, \r; other control characters (and DEL) as \xHH; the C1 controls and the
// characters that reorder text on screen as \uHHHH; a byte that is not UTF-8 (kept by exact
// text) as \xHH.
QString terminal_text(const QString& text);

}  // namespace tondoreel
