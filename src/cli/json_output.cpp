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

}  // namespace

QByteArray json_result_line(const QString& video, ProfileType profile,
                            const std::optional<QString>& output, const WedgeColors& colors) {
    const QString profile_name = QString::fromUtf8(display_name(profile));
    return "{\"video\": " + json_string(video) + ", \"profile\": " + json_string(profile_name) +
           ", \"output\": " + (output ? json_string(*output) : QByteArray("null")) +
           ", \"colors\": " + json_colors(colors) + "}\n";
}

QByteArray json_error_line(const QString& video, const QString& message) {
    return "{\"video\": " + json_string(video) + ", \"error\": " + json_string(message) + "}\n";
}

QByteArray json_string(const QString& text) {
    static const char HEX[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 2);
    out += '"';
    for (const char ch : utf8) {
        const auto byte = static_cast<unsigned char>(ch);
        switch (ch) {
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
                if (byte < 0x20) {
                    out += "\\u00";
                    out += HEX[byte >> 4];
                    out += HEX[byte & 0xF];
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
    return out;
}

}  // namespace tondoreel
