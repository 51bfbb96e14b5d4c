/*
 * Renders values as JSON text and takes profiles and colours back out of parsed JSON. JsonLine
 * only joins pieces: each value passed to it must already be JSON, which is what the json_
 * encoders return. The readers work on a QJsonValue, check its shape and range, and report a
 * failure by their return value, with a text for the user in the case of colours.
 */
#include "json_line_format.h"

#include <QJsonArray>
#include <charconv>

#include "batch/run_settings.h"

namespace tondoreel {

// An empty _line means this is the first key, so the brace opens here and later calls put a comma
// instead. The key is copied without escaping and must not need it.
JsonLine& JsonLine::add(const char* key, const QByteArray& value) {
    _line += _line.isEmpty() ? "{\"" : ", \"";
    _line += key;
    _line += "\": ";
    _line += value;
    return *this;
}

// Leaves _line unclosed. At least one add() must come first, since that is what writes the opening
// brace.
QByteArray JsonLine::finished() const {
    return _line + "}\n";
}

QByteArray json_string(const QString& text) {
    static const char HEX[] = "0123456789abcdef";
    const auto escape_unit = [](QByteArray& out, char16_t unit) {
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) {
            out += HEX[(unit >> shift) & 0xF];
        }
    };
    QByteArray out;
    out.reserve(text.size() + 2);
    out += '"';
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        // Both halves of a pair must be converted together; one by one they would be escaped below
        // as lone surrogates. The length test comes first so that a high surrogate at the very end
        // reads nothing past it.
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            out += text.sliced(i, 2).toUtf8();
            ++i;
            continue;
        }
        switch (unit) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (unit < 0x20 || QChar::isSurrogate(unit)) {
                    escape_unit(out, unit);
                } else {
                    out += QString(text[i]).toUtf8();
                }
        }
    }
    out += '"';
    return out;
}

QByteArray json_profile(ProfileType profile) {
    return json_string(QString::fromUtf8(display_name(profile)));
}

QByteArray json_colors(const WedgeColors& colors) {
    QByteArray out = "[";
    for (std::size_t i = 0; i < colors.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        const RgbColor& c = colors[i];
        out += '[' + QByteArray::number(c.r) + ',' + QByteArray::number(c.g) + ',' +
               QByteArray::number(c.b) + ']';
    }
    return out + ']';
}

QByteArray json_numbers(const std::vector<int>& numbers) {
    QByteArray out = "[";
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        out += QByteArray::number(numbers[i]);
    }
    return out + ']';
}

QByteArray json_seconds(double seconds) {
    char buffer[64];
    // Writes no terminating null, so the length comes from result.ptr. The value must be finite,
    // as JSON has no infinity or NaN.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds);
    return {buffer, static_cast<qsizetype>(result.ptr - buffer)};
}

std::optional<ProfileType> profile_of_json(const QJsonValue& value) {
    return profile_named(value.toString().toStdString(), NameMatch::EXACT);
}

// `error` is written only on failure. The count is checked before anything is reserved or
// converted.
WedgeColors colors_of_json(const QJsonValue& value, QString& error) {
    if (!value.isArray()) {
        error = QStringLiteral("\"%1\" is not a list").arg(json_key::COLORS);
        return {};
    }
    const QJsonArray list = value.toArray();
    if (!WEDGE_LIMIT.admits(static_cast<int>(list.size()))) {
        error = QStringLiteral("%1 colours; a palette has %2 to %3")
                    .arg(list.size())
                    .arg(WEDGE_LIMIT.low)
                    .arg(WEDGE_LIMIT.high);
        return {};
    }
    WedgeColors colors;
    colors.reserve(static_cast<std::size_t>(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonArray rgb = list[i].toArray();
        // toArray() gives an empty array for anything else, so rgb can be built before the type is
        // tested.
        if (!list[i].isArray() || rgb.size() != 3) {
            error = QStringLiteral("colour %1 is not a list of three values").arg(i + 1);
            return {};
        }
        int channel[3] = {};
        for (int c = 0; c < 3; ++c) {
            const double number = rgb[c].toDouble(-1.0);
            // The range is tested before the cast, because converting a double that does not fit
            // an int is undefined. 12.0 passes; 12.5 is cut to 12, differs and is refused.
            if (!rgb[c].isDouble() || number < 0.0 || number > 255.0 ||
                number != static_cast<double>(static_cast<int>(number))) {
                error = QStringLiteral(
                            "colour %1 has a value that is not a whole number from 0 "
                            "to 255")
                            .arg(i + 1);
                return {};
            }
            channel[c] = static_cast<int>(number);
        }
        colors.push_back({static_cast<std::uint8_t>(channel[0]),
                          static_cast<std::uint8_t>(channel[1]),
                          static_cast<std::uint8_t>(channel[2])});
    }
    return colors;
}

}  // namespace tondoreel
