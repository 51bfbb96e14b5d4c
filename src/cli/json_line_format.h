#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <optional>
#include <vector>

#include "batch/wedge_colors.h"
#include "core/color/color_profile.h"

namespace tondoreel {

// The lines --json and --colors-only print and --from-colors reads back: one JSON object per
// video on a line of its own, UTF-8, keys in the order below (a line holds only some of them).
// The writer (json_output.h) and the reader (color_lines.h) both spell keys and values here, so
// that what one prints the other takes.
namespace json_key {
inline constexpr char VIDEO[] = "video";      // the name as given, every byte kept
inline constexpr char PROFILE[] = "profile";  // a profile's display name
inline constexpr char SEED[] = "seed";        // a whole number, only when one was given
// How the colours were read (color_reading.h), only when not the plain reading: "tone-mapped"
// or "shown".
inline constexpr char READING[] = "reading";
// The stretch the wedges spanned, [start, end] in seconds, only when --start or --end was given.
inline constexpr char RANGE[] = "range";
// The picture inside the black bars, [x, y, width, height] in the video's pixels, only with
// --crop-bars (the whole frame when there were none).
inline constexpr char CROP[] = "crop";
inline constexpr char OUTPUT[] = "output";  // the palette's path, null when none was written
inline constexpr char FRAMES_PLANNED[] = "frames_planned";
inline constexpr char FRAMES_READ[] = "frames_read";
inline constexpr char EMPTY_WEDGES[] = "empty_wedges";  // ascending wedge numbers
inline constexpr char COLORS[] = "colors";              // [r, g, b] lists, one per wedge
inline constexpr char SKIPPED[] = "skipped";            // true: the palette was already there
inline constexpr char ERROR[] = "error";                // why the video failed
}  // namespace json_key

// One line under construction: {"key": value, "key": value}\n.
class JsonLine {
public:
    // `value` is JSON already (one of the encoders below).
    JsonLine& add(const char* key, const QByteArray& value);
    // The line with its closing brace and newline.
    QByteArray finished() const;

private:
    QByteArray _line;
};

// Values as JSON text.

// `text` as a quoted JSON string. A lone surrogate (a byte of a name that is not UTF-8, kept by
// exact text, batch/name_text.h) has no UTF-8 form and travels as its \udcXX escape, which a
// JSON reader turns back into the same surrogate.
QByteArray json_string(const QString& text);
QByteArray json_profile(ProfileType profile);
QByteArray json_colors(const WedgeColors& colors);
QByteArray json_numbers(const std::vector<int>& numbers);
// Seconds in their shortest form that reads back as the same double ("12.5", "3").
QByteArray json_seconds(double seconds);

// Values read back. An unknown or missing profile gives nothing; colours give an empty list with
// `error` set when `value` is not 1 to 3600 lists of three whole numbers 0 to 255.
std::optional<ProfileType> profile_of_json(const QJsonValue& value);
WedgeColors colors_of_json(const QJsonValue& value, QString& error);

}  // namespace tondoreel
