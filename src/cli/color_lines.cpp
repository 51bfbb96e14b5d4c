#include "color_lines.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "batch/name_text.h"
#include "core/naming/output_name.h"
#include "json_line_format.h"
#include "source_bytes.h"

namespace tondoreel {

namespace {

// The colour line in `object`; `error` says why there is none.
std::optional<ColorLine> line_of(const QJsonObject& object, QString& error) {
    const QJsonValue video = object.value(json_key::VIDEO);
    if (!video.isString() || video.toString().isEmpty()) {
        error = QStringLiteral("no \"%1\" name").arg(json_key::VIDEO);
        return std::nullopt;
    }
    // No file name holds a NUL; the system would read such a name only up to it, which may be
    // the name of another file altogether.
    if (video.toString().contains(QChar(u'\0'))) {
        error = QStringLiteral("the \"%1\" name holds a NUL character").arg(json_key::VIDEO);
        return std::nullopt;
    }
    const auto profile = profile_of_json(object.value(json_key::PROFILE));
    if (!profile) {
        error = QStringLiteral("no known \"%1\"").arg(json_key::PROFILE);
        return std::nullopt;
    }
    if (!output_path_inside(exact_path(video.toString()), *profile, {})) {
        error = QStringLiteral("the \"%1\" name ends in no file name").arg(json_key::VIDEO);
        return std::nullopt;
    }
    WedgeColors colors = colors_of_json(object.value(json_key::COLORS), error);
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
    } else if (document.object().contains(json_key::ERROR) ||
               document.object().value(json_key::SKIPPED).toBool()) {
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
