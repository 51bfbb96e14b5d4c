/*
 * Turns an image's size and its already compressed data into the bytes of a PNG stream. The caller
 * keeps the order: signature, header, image_data as often as needed, then end. Compressed bytes
 * gather in one buffer until it holds a full chunk, so chunk borders do not depend on how the
 * caller cuts its data. All output passes through _put, which keeps the byte count.
 */
#include "core/png/png_chunks.h"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace tondoreel {

namespace {

std::array<std::uint8_t, 4> big_endian(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

}  // namespace

void PngChunkWriter::signature() {
    static constexpr std::uint8_t SIGNATURE[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    _put(SIGNATURE, sizeof SIGNATURE);
}

void PngChunkWriter::header(const PngImageView& image) {
    std::array<std::uint8_t, 13> data{};
    const auto width = big_endian(static_cast<std::uint32_t>(image.width));
    const auto height = big_endian(static_cast<std::uint32_t>(image.height));
    std::copy(width.begin(), width.end(), data.begin());
    std::copy(height.begin(), height.end(), data.begin() + 4);
    data[8] = 8;                            // bits per channel
    data[9] = image.channels == 4 ? 6 : 2;  // RGBA or RGB
    data[10] = 0;                           // deflate
    data[11] = 0;                           // filter method 0: the five row filters
    data[12] = 0;                           // no interlacing
    _chunk("IHDR", data.data(), data.size());
}

void PngChunkWriter::image_data(const std::uint8_t* data, std::size_t length) {
    while (length > 0) {
        // The buffer is never full here, so each pass takes at least one byte. With 65,000 bytes
        // held and 1,000 arriving, 536 complete a chunk and 464 start the next.
        const std::size_t taken = std::min(length, IDAT_BYTES - _idat.size());
        _idat.insert(_idat.end(), data, data + taken);
        data += taken;
        length -= taken;
        if (_idat.size() == IDAT_BYTES) {
            _chunk("IDAT", _idat.data(), _idat.size());
            _idat.clear();
        }
    }
}

void PngChunkWriter::end() {
    // The buffer is empty when the data ended exactly on a chunk border; no zero-length IDAT is
    // written then.
    if (!_idat.empty()) {
        _chunk("IDAT", _idat.data(), _idat.size());
        _idat.clear();
    }
    _chunk("IEND", nullptr, 0);
}

void PngChunkWriter::_chunk(const char (&type)[5], const std::uint8_t* data, std::size_t length) {
    const auto* type_bytes = reinterpret_cast<const std::uint8_t*>(type);
    uLong crc = crc32(0, type_bytes, 4);
    // IEND comes with a null pointer, for which zlib's crc32 returns its starting value and would
    // lose the CRC of the type.
    if (length > 0) {
        crc = crc32(crc, data, static_cast<uInt>(length));
    }
    const auto length_bytes = big_endian(static_cast<std::uint32_t>(length));
    _put(length_bytes.data(), 4);
    _put(type_bytes, 4);
    if (length > 0) {
        _put(data, length);
    }
    const auto crc_bytes = big_endian(static_cast<std::uint32_t>(crc));
    _put(crc_bytes.data(), 4);
}

void PngChunkWriter::_put(const std::uint8_t* data, std::size_t length) {
    _out.write(data, length);
    _written += length;
}

}  // namespace tondoreel
