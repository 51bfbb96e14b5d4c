#include "core/render/svg_palette.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>

namespace tondoreel {

namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";  // U+FFFD

// How far, in degrees, a wedge reaches under its neighbour: half a wedge, but never so far
// that the first wedge, which reaches both ways, would close into a full turn.
constexpr double MAX_REACH = 45.0;

// Coordinates to a ten-thousandth of a unit: far below a pixel at any side a run draws, and
// short. Written by to_chars, which no locale changes, without trailing zeros or a negative
// zero.
std::string number(double value) {
    double rounded = std::round(value * 10000.0) / 10000.0;
    if (rounded == 0.0) {
        rounded = 0.0;
    }
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, rounded, std::chars_format::fixed, 4);
    std::string_view written(text, static_cast<std::size_t>(end.ptr - text));
    while (written.back() == '0') {
        written.remove_suffix(1);
    }
    if (written.back() == '.') {
        written.remove_suffix(1);
    }
    return std::string(written);
}

std::string hex_color(RgbColor color) {
    constexpr char DIGITS[] = "0123456789abcdef";
    std::string text = "#";
    for (const std::uint8_t channel : {color.r, color.g, color.b}) {
        text += DIGITS[channel >> 4];
        text += DIGITS[channel & 15];
    }
    return text;
}

// Appends every part to `text` in turn, with no temporaries between them.
template <typename... Parts>
void append(std::string& text, const Parts&... parts) {
    (text.append(parts), ...);
}

// The length of the valid UTF-8 sequence at the start of `bytes` and its code point; 0 when
// the first byte starts none (overlong forms, surrogates and values past U+10FFFF included).
std::size_t utf8_sequence(std::string_view bytes, char32_t& code_point) {
    const auto byte = [&bytes](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) {
        code_point = lead;
        return 1;
    }
    std::size_t length = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, minimum = 0x80, code_point = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, minimum = 0x800, code_point = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, minimum = 0x10000, code_point = lead & 0x07;
    } else {
        return 0;
    }
    if (bytes.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        code_point = (code_point << 6) | (byte(i) & 0x3F);
    }
    if (code_point < minimum || code_point > 0x10FFFF ||
        (code_point >= 0xD800 && code_point <= 0xDFFF)) {
        return 0;
    }
    return length;
}

bool unwanted(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xFFFE || c == 0xFFFF;
}

// The opening of every palette drawing, through its <desc>.
std::string opening(int width, int height, const SvgLabels& labels, std::size_t wedges,
                    std::string_view layout) {
    const std::string w = std::to_string(width);
    const std::string h = std::to_string(height);
    const std::string video = xml_text(labels.video);
    const std::string profile = xml_text(labels.profile);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
           w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h + "\">\n<title>" + video +
           ": " + profile + " palette</title>\n<desc>Colour timeline of " + video + ": " +
           std::to_string(wedges) + (wedges == 1 ? " wedge" : " wedges") + ", profile " + profile +
           ", one colour per wedge; " + std::string(layout) + ".</desc>\n";
}

void check_drawable(std::span<const RgbColor> colors, int width, int height) {
    if (colors.empty()) {
        throw std::invalid_argument("At least one colour is needed to paint a palette");
    }
    if (width <= 0 || height <= 0) {
        throw std::invalid_argument("A palette drawing needs a positive size");
    }
}

}  // namespace

std::string xml_text(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        char32_t c = 0;
        const std::size_t length = utf8_sequence(bytes, c);
        if (length == 0 || unwanted(c)) {
            text += REPLACEMENT;
            bytes.remove_prefix(length == 0 ? 1 : length);
            continue;
        }
        switch (c) {
            case '&':
                text += "&amp;";
                break;
            case '<':
                text += "&lt;";
                break;
            case '>':
                text += "&gt;";
                break;
            case '"':
                text += "&quot;";
                break;
            case '\'':
                text += "&apos;";
                break;
            default:
                text.append(bytes.substr(0, length));
        }
        bytes.remove_prefix(length);
    }
    return text;
}

std::string disc_svg(std::span<const RgbColor> colors, int resolution, bool transparent_bg,
                     const SvgLabels& labels) {
    check_drawable(colors, resolution, resolution);
    std::string svg =
        opening(resolution, resolution, labels, colors.size(),
                "wedge 0 starts at 6 o'clock and the others follow counter-clockwise");
    const std::string side = std::to_string(resolution);
    if (!transparent_bg) {
        svg += "<rect width=\"" + side + "\" height=\"" + side + "\" fill=\"#000000\"/>\n";
    }
    const int c = resolution / 2;
    const double centre = c + 0.5;
    const double radius = (c - 2) + 0.5;
    const std::string centre_text = number(centre);
    const std::string radius_text = number(radius);
    if (colors.size() == 1) {
        return svg + "<circle cx=\"" + centre_text + "\" cy=\"" + centre_text + "\" r=\"" +
               radius_text + "\" fill=\"" + hex_color(colors[0]) + "\"/>\n</svg>\n";
    }
    const std::size_t n = colors.size();
    const double angle = 360.0 / static_cast<double>(n);
    // A point of the rim at `degrees` counter-clockwise from 3 o'clock, y downward.
    const auto rim = [&](double degrees) {
        const double radians = degrees * (std::numbers::pi / 180.0);
        return number(centre + radius * std::cos(radians)) + "," +
               number(centre - radius * std::sin(radians));
    };
    const double reach = std::min(angle / 2, MAX_REACH);
    for (std::size_t i = 0; i < n; ++i) {
        double start = static_cast<double>(i) * angle - 90.0;
        double end = static_cast<double>(i + 1) * angle - 90.0;
        if (i + 1 < n) {
            end += reach;  // under the next wedge
        }
        if (i == 0) {
            start -= reach;  // under the last wedge
        }
        // Counter-clockwise on the image is the negative sweep of SVG's y-downward arcs.
        const char* large_arc = end - start > 180.0 ? "1" : "0";
        append(svg, "<path fill=\"", hex_color(colors[i]), "\" d=\"M", centre_text, ",",
               centre_text, "L", rim(start), "A", radius_text, ",", radius_text, " 0 ", large_arc,
               " 0 ", rim(end), "Z\"/>\n");
    }
    return svg + "</svg>\n";
}

std::string strip_svg(std::span<const RgbColor> colors, int width, int height,
                      const SvgLabels& labels) {
    check_drawable(colors, width, height);
    std::string svg = opening(width, height, labels, colors.size(),
                              "wedge 0 is the band at the left and the others follow to the right");
    const std::size_t n = colors.size();
    const double band = static_cast<double>(width) / static_cast<double>(n);
    const std::string height_text = std::to_string(height);
    for (std::size_t i = 0; i < n; ++i) {
        const double left = static_cast<double>(i) * band;
        const double right = (i + 1 < n) ? left + 2 * band : static_cast<double>(width);
        append(svg, "<rect x=\"", number(left), "\" width=\"", number(right - left), "\" height=\"",
               height_text, "\" fill=\"", hex_color(colors[i]), "\"/>\n");
    }
    return svg + "</svg>\n";
}

}  // namespace tondoreel
