/*
 * Decodes a whole PNG held in memory, using zlib only for the CRCs and for inflating. The reader
 * walks the chunks, takes the header fields and joins the image data, which is inflated into rows
 * that each start with a filter byte. The rows are then unfiltered from top to bottom, since each
 * one may be predicted from the finished row above it. Problems are reported as GoogleTest
 * failures, so callers must be running a test, and the picture returned after one may be only
 * partly filled.
 */
#include "zlib_png_reader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace tondoreel::testing {

namespace {

constexpr std::array<std::uint8_t, 8> SIGNATURE = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Widening each byte before the shift keeps a high byte of 0x80 or more out of the sign bit of
// int. Bytes 0, 0, 1, 2 give 258 on any host.
std::uint32_t big_endian(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

// The predictor of filter type 4: whichever neighbour is nearest to left + up - up-left.
std::uint8_t paeth(int left, int up, int up_left) {
    const int estimate = left + up - up_left;
    const int to_left = std::abs(estimate - left);
    const int to_up = std::abs(estimate - up);
    const int to_up_left = std::abs(estimate - up_left);
    // The order of these tests settles ties and must match the encoder's: left, then up, then
    // up-left. With left 10, up 25 and up-left 20 the estimate is 15, as near to 10 as to 20, and
    // left wins.
    if (to_left <= to_up && to_left <= to_up_left) {
        return static_cast<std::uint8_t>(left);
    }
    return static_cast<std::uint8_t>(to_up <= to_up_left ? up : up_left);
}

// Undoes one row's filter in place, given the row above (all zeros for the first row).
bool unfilter(int type, std::uint8_t* row, const std::uint8_t* above, std::size_t length,
              int bytes_per_pixel) {
    const auto bpp = static_cast<std::size_t>(bytes_per_pixel);
    for (std::size_t i = 0; i < length; ++i) {
        // Going forwards matters: the byte one pixel back, in the same channel, has already been
        // restored in place. The first pixel has no left neighbour and uses 0.
        const int left = i >= bpp ? row[i - bpp] : 0;
        const int up = above[i];
        const int up_left = i >= bpp ? above[i - bpp] : 0;
        int predicted = 0;
        switch (type) {
            case 0:
                predicted = 0;
                break;
            case 1:
                predicted = left;
                break;
            case 2:
                predicted = up;
                break;
            case 3:
                // The sum is taken as int, so 200 and 100 average to 150 instead of wrapping
                // first.
                predicted = (left + up) / 2;
                break;
            case 4:
                predicted = paeth(left, up, up_left);
                break;
            default:
                return false;
        }
        // The cast keeps the sum modulo 256, as the filters require: 250 plus 10 gives 4.
        row[i] = static_cast<std::uint8_t>(row[i] + predicted);
    }
    return true;
}

std::vector<std::uint8_t> inflate_all(const std::vector<std::uint8_t>& compressed,
                                      std::size_t expected) {
    std::vector<std::uint8_t> out(expected + 1);  // one spare byte shows data beyond the image
    // Zeroed allocator fields make zlib use its own allocation functions.
    z_stream stream{};
    EXPECT_EQ(inflateInit(&stream), Z_OK);
    stream.next_in = const_cast<Bytef*>(compressed.data());
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    // One call has to do it all, so the stream end is reported only if the whole output fits the
    // buffer.
    const int status = inflate(&stream, Z_FINISH);
    EXPECT_EQ(status, Z_STREAM_END)
        << "image data does not inflate: " << (stream.msg ? stream.msg : "truncated or too long");
    // The caller compares this size with the expected one, which also catches a stream exactly one
    // byte too long.
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return out;
}

}  // namespace

DecodedPng read_png_with_zlib(const std::filesystem::path& path) {
    DecodedPng png;
    // A file that cannot be opened yields no bytes and fails the signature check below.
    std::ifstream file(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    if (bytes.size() < SIGNATURE.size() ||
        !std::equal(SIGNATURE.begin(), SIGNATURE.end(), bytes.begin())) {
        ADD_FAILURE() << path << " does not start with the PNG signature";
        return png;
    }

    std::vector<std::uint8_t> idat;
    bool ended = false;
    int color_type = -1;
    for (std::size_t at = SIGNATURE.size(); !ended;) {
        // A chunk has 12 bytes besides its data: length, type and CRC. Checking for them first
        // keeps the subtraction in the next check from wrapping.
        if (at + 12 > bytes.size()) {
            ADD_FAILURE() << path << ": truncated before IEND";
            return png;
        }
        const std::uint32_t length = big_endian(&bytes[at]);
        if (length > bytes.size() - at - 12) {
            ADD_FAILURE() << path << ": chunk longer than the file";
            return png;
        }
        const std::uint8_t* type = &bytes[at + 4];
        const std::uint8_t* data = type + 4;
        const std::uint32_t crc = big_endian(data + length);
        // The CRC covers the type and the data but not the length field.
        if (crc != crc32(0, type, 4 + length)) {
            ADD_FAILURE() << path << ": CRC mismatch in chunk " << std::string(type, type + 4);
            return png;
        }
        const std::string name(type, type + 4);
        if (name == "IHDR" && length == 13) {
            png.width = big_endian(data);
            png.height = big_endian(data + 4);
            EXPECT_EQ(data[8], 8) << "bit depth";
            color_type = data[9];
            EXPECT_EQ(data[12], 0) << "interlacing";
        } else if (name == "IDAT") {
            // The chunks are pieces of a single zlib stream, split anywhere, so they must be
            // joined before inflating.
            idat.insert(idat.end(), data, data + length);
        } else if (name == "IEND") {
            ended = true;
        }
        at += 12 + length;
    }
    // Still -1 if no 13-byte IHDR was found, so that case is rejected here too.
    if (color_type != 2 && color_type != 6) {
        ADD_FAILURE() << path << ": colour type " << color_type << ", not RGB or RGBA";
        return png;
    }

    png.channels = color_type == 6 ? 4 : 3;
    const std::size_t stride = std::size_t{png.width} * png.channels;
    // The extra byte per row is its filter type: 2 by 3 RGB pixels need (6 + 1) * 3 = 21 bytes.
    std::vector<std::uint8_t> rows = inflate_all(idat, (stride + 1) * png.height);
    if (rows.size() != (stride + 1) * png.height) {
        ADD_FAILURE() << path << ": " << rows.size() << " bytes of rows, expected "
                      << (stride + 1) * png.height;
        return png;
    }
    const std::vector<std::uint8_t> zeros(stride, 0);
    png.pixels.resize(stride * png.height);
    for (std::size_t y = 0; y < png.height; ++y) {
        std::uint8_t* row = &rows[y * (stride + 1)];
        // Taken from the output, where rows are already unfiltered and packed without filter
        // bytes.
        const std::uint8_t* above = y == 0 ? zeros.data() : &png.pixels[(y - 1) * stride];
        if (!unfilter(row[0], row + 1, above, stride, png.channels)) {
            ADD_FAILURE() << path << ": unknown filter type " << int{row[0]} << " in row " << y;
            return png;
        }
        std::copy(row + 1, row + 1 + stride, png.pixels.begin() + static_cast<long>(y * stride));
    }
    return png;
}

}  // namespace tondoreel::testing
