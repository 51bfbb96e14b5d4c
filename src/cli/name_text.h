#pragma once

#include <QByteArray>
#include <QString>
#include <filesystem>
#include <string>
#include <string_view>

namespace tondoreel {

// File names and command-line arguments are bytes that need not be UTF-8; Qt's text is UTF-16.
// The command keeps every byte: a byte that is not part of valid UTF-8 becomes the lone
// surrogate U+DC80..U+DCFF carrying it (the "surrogate escape" Python uses for file names),
// and turns back into the same byte on the way out. Valid UTF-8 decodes as usual.
QString text_from_bytes(std::string_view bytes);
std::string bytes_from_text(const QString& text);

inline QString text_from_path(const std::filesystem::path& path) {
    return text_from_bytes(path.native());
}
inline std::filesystem::path path_from_bytes_text(const QString& text) {
    return std::filesystem::path(bytes_from_text(text));
}

// `text` made safe to show on a terminal: a name with a newline or an escape sequence must not
// move the cursor, clear the screen or fake another line. Line feed, tab and carriage return
// show as \n, \t, \r; other control characters (and DEL) as \xHH; the C1 controls and the
// characters that reorder text on screen as \uHHHH; a byte that is not UTF-8 as \xHH.
QString terminal_text(const QString& text);

}  // namespace tondoreel
