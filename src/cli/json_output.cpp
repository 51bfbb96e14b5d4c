#include "json_output.h"

namespace tondoreel {

namespace {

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

}  // namespace

QByteArray json_result_line(const QString& video, ProfileType profile,
                            const std::optional<QString>& output, const WedgeColors& colors,
                            const ExtractionReport* report, std::optional<std::uint64_t> seed) {
    const QString profile_name = QString::fromUtf8(display_name(profile));
    QByteArray line =
        "{\"video\": " + json_string(video) + ", \"profile\": " + json_string(profile_name);
    if (seed) {
        line += ", \"seed\": " + QByteArray::number(static_cast<qulonglong>(*seed));
    }
    line += ", \"output\": " + (output ? json_string(*output) : QByteArray("null"));
    if (report) {
        line += ", \"frames_planned\": " + QByteArray::number(report->frames_planned) +
                ", \"frames_read\": " + QByteArray::number(report->frames_read) +
                ", \"empty_wedges\": " + json_numbers(report->empty_wedges);
    }
    return line + ", \"colors\": " + json_colors(colors) + "}\n";
}

QByteArray json_skipped_line(const QString& video, ProfileType profile, const QString& output) {
    const QString profile_name = QString::fromUtf8(display_name(profile));
    return "{\"video\": " + json_string(video) + ", \"profile\": " + json_string(profile_name) +
           ", \"output\": " + json_string(output) + ", \"skipped\": true}\n";
}

QByteArray json_error_line(const QString& video, const QString& message) {
    return "{\"video\": " + json_string(video) + ", \"error\": " + json_string(message) + "}\n";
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
                // A lone surrogate is a byte of a name that is not UTF-8 (batch/name_text.h);
                // it has no UTF-8 form, so it travels as its \\udcXX escape.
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

}  // namespace tondoreel
