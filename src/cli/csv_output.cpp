/*
 * Turns a video's wedge colours and times into CSV text. Only the name passes through csv_field;
 * the other columns are numbers or a hex colour and need no quoting.
 */
#include "csv_output.h"

#include <charconv>
#include <cstdio>

namespace tondoreel {

namespace {

// Seconds to a microsecond, finer than any frame, written by to_chars, which no locale
// changes.
QByteArray seconds(double value) {
    char text[64];
    // to_chars writes no terminating NUL, so the length comes from end.ptr: 1.5 gives the eight
    // characters 1.500000.
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    return QByteArray(text, static_cast<qsizetype>(end.ptr - text));
}

QByteArray hex(RgbColor color) {
    // Seven characters plus the NUL snprintf adds, which the returned length leaves out: 255, 0,
    // 10 gives #ff000a.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", color.r, color.g, color.b);
    return QByteArray(text, 7);
}

}  // namespace

QByteArray csv_header() {
    return "video,wedge,start,end,r,g,b,hex\n";
}

QByteArray csv_field(std::string_view text) {
    QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
    // The emptiness test must come first, as front() on an empty view is undefined.
    const bool formula = !text.empty() && QByteArray("=+-@\t\r").contains(text.front());
    const bool quoted = formula || text.find_first_of(",\"\r\n") != std::string_view::npos ||
                        (!text.empty() && text.front() == ' ');
    if (!quoted) {
        return bytes;
    }
    // The ' goes inside the opening quote, making it part of the value: =a"b becomes "'=a""b".
    QByteArray field = formula ? "\"'" : "\"";
    field += bytes.replace('"', "\"\"");
    return field + '"';
}

QByteArray csv_rows(std::string_view video, const WedgeColors& colors, const WedgeTimes& times) {
    const QByteArray name = csv_field(video);
    QByteArray rows;
    for (std::size_t i = 0; i < colors.size(); ++i) {
        const int wedge = static_cast<int>(i);
        const RgbColor& c = colors[i];
        rows += name + ',' + QByteArray::number(wedge) + ',' + seconds(times.start_of(wedge)) +
                ',' + seconds(times.end_of(wedge)) + ',' + QByteArray::number(c.r) + ',' +
                QByteArray::number(c.g) + ',' + QByteArray::number(c.b) + ',' + hex(c) + '\n';
    }
    return rows;
}

}  // namespace tondoreel
