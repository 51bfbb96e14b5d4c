#include "color_lines.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli_options.h"
#include "core/naming/output_name.h"
#include "name_text.h"
#include "source_bytes.h"

namespace tondoreel {

namespace {

std::optional<ProfileType> profile_named(const QString& name) {
    for (const std::string& candidate : get_all_profile_names()) {
        if (name == QString::fromStdString(candidate)) {
            return profile_type_from_name(candidate);
        }
    }
    return std::nullopt;
}

// The colours of `value`, or an empty list with `error` set.
WedgeColors colors_of(const QJsonValue& value, QString& error) {
    if (!value.isArray()) {
        error = QStringLiteral("\"colors\" is not a list");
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
        if (!list[i].isArray() || rgb.size() != 3) {
            error = QStringLiteral("colour %1 is not a list of three values").arg(i + 1);
            return {};
        }
        int channel[3] = {};
        for (int c = 0; c < 3; ++c) {
            const double number = rgb[c].toDouble(-1.0);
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

// The colour line in `object`; `error` says why there is none.
std::optional<ColorLine> line_of(const QJsonObject& object, QString& error) {
    const QJsonValue video = object.value("video");
    if (!video.isString() || video.toString().isEmpty()) {
        error = QStringLiteral("no \"video\" name");
        return std::nullopt;
    }
    // No file name holds a NUL; the system would read such a name only up to it, which may be
    // the name of another file altogether.
    if (video.toString().contains(QChar(u'\0'))) {
        error = QStringLiteral("the \"video\" name holds a NUL character");
        return std::nullopt;
    }
    const auto profile = profile_named(object.value("profile").toString());
    if (!profile) {
        error = QStringLiteral("no known \"profile\"");
        return std::nullopt;
    }
    if (!output_path_inside(path_from_bytes_text(video.toString()), *profile, {})) {
        error = QStringLiteral("the \"video\" name ends in no file name");
        return std::nullopt;
    }
    WedgeColors colors = colors_of(object.value("colors"), error);
    if (colors.empty()) {
        return std::nullopt;
    }
    return ColorLine{video.toString(), *profile, std::move(colors)};
}

// Adds line `number` to `result`; false, with the lines dropped and the error set, when the
// line refuses the whole input.
bool take_line(const QByteArray& text, qint64 number, ColorLines& result) {
    if (text.trimmed().isEmpty()) {
        return true;
    }
    QJsonParseError parse_error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &parse_error);
    QString error;
    if (parse_error.error != QJsonParseError::NoError || !document.isObject()) {
        error = QStringLiteral("not a JSON object");
    } else if (document.object().contains("error") || document.object().value("skipped").toBool()) {
        return true;  // a video that failed or was skipped: nothing to draw
    } else if (auto line = line_of(document.object(), error)) {
        result.lines.push_back(std::move(*line));
        return true;
    }
    result.lines.clear();
    result.error = QStringLiteral("line %1: %2").arg(number).arg(error);
    return false;
}

void require_some_lines(ColorLines& result) {
    if (result.error.isEmpty() && result.lines.empty()) {
        result.error = QStringLiteral("no colour lines");
    }
}

}  // namespace

ColorLines read_color_lines(const QByteArray& bytes) {
    ColorLines result;
    qint64 number = 0;
    for (const QByteArray& text : bytes.split('\n')) {
        if (!take_line(text, ++number, result)) {
            return result;
        }
    }
    require_some_lines(result);
    return result;
}

ColorLines read_color_lines_from(const QString& source) {
    ColorLines result;
    const RecordsRead read = read_records(source, '\n', MAX_COLOR_LINE_BYTES,
                                          [&result](const QByteArray& text, qint64 number) {
                                              return take_line(text, number, result);
                                          });
    if (!read.error.isEmpty() || read.too_long > 0) {
        result.lines.clear();
        result.error = !read.error.isEmpty() ? read.error
                                             : QStringLiteral("line %1: longer than %2 bytes")
                                                   .arg(read.too_long)
                                                   .arg(MAX_COLOR_LINE_BYTES);
        return result;
    }
    require_some_lines(result);
    return result;
}

}  // namespace tondoreel
