// An SVG palette's title holds a video's name, whatever bytes it has: the escaped text must be
// well-formed XML character data for any input.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "core/render/svg_palette.h"

namespace {

std::string with_ampersands_escaped(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        escaped += c == '&' ? std::string("&amp;") : std::string(1, c);
    }
    return escaped;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = tondoreel::xml_text(bytes);
    // Escaping it again changes only its ampersands: everything in it is valid UTF-8 that XML
    // takes as it is, and no markup character is left bare.
    if (tondoreel::xml_text(text) != with_ampersands_escaped(text)) {
        throw std::logic_error("escaped text must be plain, valid character data");
    }
    return 0;
}
