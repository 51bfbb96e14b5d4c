/*
 * Converts file names between bytes and Qt text. Display text goes through Qt's own file name
 * coding, while exact text uses the UTF-8 decoder and encoder here, which carry each undecodable
 * byte as a lone low surrogate. Terminal text takes such exact text and spells out the units that
 * could disturb a terminal, so it relies on the same surrogate range to recognise a carried byte.
 */
#include "batch/name_text.h"

#include <QByteArray>
#include <QFile>

namespace tondoreel {

namespace {

// Added to a raw byte to make its escape, so 0xFF becomes U+DCFF; subtracting it gives the byte
// back.
constexpr char16_t ESCAPED_BYTE_BASE = 0xDC00;

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence starting at `at`, and its code point; 0 when the
// byte there does not start one (RFC 3629: no overlong forms, no surrogates, at most U+10FFFF).
int utf8_sequence(std::string_view bytes, std::size_t at, char32_t& code_point) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    const unsigned char lead = byte(0);
    const std::size_t left = bytes.size() - at;
    if (lead < 0x80) {
        code_point = lead;
        return 1;
    }
    int length = 0;
    char32_t value = 0;
    char32_t lowest = 0;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        lowest = 0x10000;
    } else {
        return 0;
    }
    // Must come before the loop, which would otherwise read past the end of a name cut off inside
    // a sequence.
    if (left < static_cast<std::size_t>(length)) {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        if (!is_continuation(byte(static_cast<std::size_t>(i)))) {
            return 0;
        }
        // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = U+00E9.
        value = (value << 6) | (byte(static_cast<std::size_t>(i)) & 0x3F);
    }
    // The lead byte alone cannot rule these out: E0 80 80 decodes to 0, below 0x800. Refusing
    // surrogates also keeps the round trip exact, since ED B2 80 would otherwise decode to U+DC80
    // and be taken for the single byte 0x80.
    if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    code_point = value;
    return length;
}

// Expects a code point that is not a surrogate, as nothing here checks for one. U+2013 becomes E2
// 80 93.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Starts at 0x80 because lower bytes are ASCII, which always decodes and so is never escaped.
bool is_escaped_byte(char16_t unit) {
    return unit >= ESCAPED_BYTE_BASE + 0x80 && unit <= ESCAPED_BYTE_BASE + 0xFF;
}

// Characters that reorder the text around them on screen: a name could show as another.
bool reorders_text(char32_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E ||
           c == 0x200F || c == 0x061C;
}

QString hex(unsigned value, int digits) {
    return QStringLiteral("%1").arg(value, digits, 16, QChar('0'));
}

}  // namespace

QString display_text(const std::filesystem::path& path) {
#ifdef _WIN32
    // make_preferred changes a path in place, hence the copy.
    return QString::fromStdWString(std::filesystem::path(path).make_preferred().native());
#else
    // Qt's own decoding of file names, so that our text matches what QFileInfo and the file
    // dialogs show; std::filesystem's UTF-16 conversion would throw on a stray byte.
    return display_text_from_bytes(path.native());
#endif
}

QString display_text_from_bytes(std::string_view bytes) {
    // The size is passed along because a string_view need not end in a null byte.
    return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::filesystem::path display_path(const QString& text) {
#ifdef _WIN32
    return std::filesystem::path(text.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(text).toStdString());
#endif
}

QString display_file_name(const std::filesystem::path& path) {
    return display_text(last_component(path));
}

QString exact_text_from_bytes(std::string_view bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    std::size_t at = 0;
    while (at < bytes.size()) {
        char32_t code_point = 0;
        const int length = utf8_sequence(bytes, at, code_point);
        if (length == 0) {
            text += QChar(
                static_cast<char16_t>(ESCAPED_BYTE_BASE + static_cast<unsigned char>(bytes[at])));
            // Only one byte is given up, so decoding resumes right after it: E2 41 gives U+DCE2
            // and then "A".
            ++at;
            continue;
        }
        const char32_t units[] = {code_point};
        text += QString::fromUcs4(units, 1);
        at += static_cast<std::size_t>(length);
    }
    return text;
}

std::string exact_bytes(const QString& text) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        // Pairs are matched before escapes because the low half of a real character can fall in
        // the escape range: U+1F480 is D83D DC80, and its second unit is no carried byte.
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            append_utf8(out, QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
            ++i;
        } else if (is_escaped_byte(unit)) {
            out += static_cast<char>(unit - ESCAPED_BYTE_BASE);
        } else if (QChar::isSurrogate(unit)) {
            out += '?';  // a stray surrogate that stands for no byte has no UTF-8 form
        } else {
            append_utf8(out, unit);
        }
    }
    return out;
}

QString terminal_text(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        // A whole pair is copied untouched; looked at singly, its halves would be printed as
        // escapes.
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            out += text[i];
            out += text[i + 1];
            ++i;
        } else if (unit == '\n') {
            out += QStringLiteral("\\n");
        } else if (unit == '\t') {
            out += QStringLiteral("\\t");
        } else if (unit == '\r') {
            out += QStringLiteral("\\r");
        } else if (unit < 0x20 || unit == 0x7F) {
            out += QStringLiteral("\\x") + hex(unit, 2);
        } else if (is_escaped_byte(unit)) {
            out += QStringLiteral("\\x") + hex(unit - ESCAPED_BYTE_BASE, 2);
        } else if ((unit >= 0x80 && unit <= 0x9F) || reorders_text(unit) ||
                   QChar::isSurrogate(unit)) {
            out += QStringLiteral("\\u") + hex(unit, 4);
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace tondoreel
