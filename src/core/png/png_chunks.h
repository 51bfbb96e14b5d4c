#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/png/png_options.h"
#include "core/save/byte_sink.h"

namespace tondoreel {

// The framing of a PNG file, written directly: the signature, then chunks of a 4-byte
// big-endian length, a 4-letter type, the data and a CRC-32 of type and data.
class PngChunkWriter {
public:
    explicit PngChunkWriter(ByteSink& out) : _out(out) {}

    void signature();
    // IHDR of an 8-bit, non-interlaced RGB (colour type 2) or RGBA (6) image.
    void header(const PngImageView& image);
    // Appends compressed image data; IDAT chunks of IDAT_BYTES go out as they fill.
    void image_data(const std::uint8_t* data, std::size_t length);
    // Writes the last, partial IDAT chunk and IEND.
    void end();

    std::size_t written() const { return _written; }

    // As large as libpng's own IDAT chunks in this program: a reader never holds more.
    static constexpr std::size_t IDAT_BYTES = std::size_t{1} << 16;

private:
    void _chunk(const char (&type)[5], const std::uint8_t* data, std::size_t length);
    void _put(const std::uint8_t* data, std::size_t length);

    ByteSink& _out;
    std::vector<std::uint8_t> _idat;
    std::size_t _written = 0;
};

}  // namespace tondoreel
