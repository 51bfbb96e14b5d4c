/*
 * Reads a PNG in two independent ways and records the findings for tests to compare. The chunk
 * walk checks lengths and CRCs, takes the header fields and gathers the compressed data, which
 * zlib then inflates on its own; libpng afterwards decodes the same file from disk into pixels.
 * The helpers that assert return void and fill a PngFile by reference, because GoogleTest's fatal
 * assertions can only return from void functions. The layout check works on that filled record.
 */
#include "png_file.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace tondoreel::testing {

namespace {

// Each byte is widened before its shift, so a top byte of 0x80 or more does not overflow a signed
// int. The bytes 00 00 01 2C give 300.
std::uint32_t big_endian(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

// Inflates the whole zlib stream of the IDAT chunks; a wrong checksum, a stream that ends early
// or bytes after its end are reported.
void inflate_image_data(const std::vector<std::uint8_t>& data, PngFile& png) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        png.zlib_error = "inflateInit failed";
        return;
    }
    std::vector<std::uint8_t> out(1 << 16);
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    int result = Z_OK;
    // The 64 KiB buffer is reused on each round, as only the number of bytes matters. When the
    // input runs out early, inflate can make no progress and returns Z_BUF_ERROR, which ends the
    // loop and is reported below.
    while (result == Z_OK) {
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        result = inflate(&stream, Z_NO_FLUSH);
        png.inflated_bytes += out.size() - stream.avail_out;
    }
    if (result != Z_STREAM_END) {
        png.zlib_error = stream.msg != nullptr ? stream.msg : "stream ends early";
    } else if (stream.avail_in != 0) {
        png.zlib_error = "data after the end of the stream";
    }
    inflateEnd(&stream);
}

void read_chunks(const std::vector<std::uint8_t>& bytes, PngFile& png) {
    static const std::uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    ASSERT_GE(bytes.size(), 8u);
    ASSERT_TRUE(std::equal(signature, signature + 8, bytes.begin())) << "no PNG signature";
    std::size_t pos = 8;
    std::vector<std::uint8_t> image_data;
    // A chunk takes 12 bytes besides its data: length, type and CRC, 4 each. IHDR with its 13
    // bytes of data spans 25, so the next chunk starts at 8 + 25 = 33.
    while (pos + 12 <= bytes.size()) {
        const std::uint32_t length = big_endian(&bytes[pos]);
        const std::string type(bytes.begin() + static_cast<long>(pos) + 4,
                               bytes.begin() + static_cast<long>(pos) + 8);
        // This must come before any access to the data or the CRC, since the length is taken from
        // the file.
        ASSERT_LE(pos + 12 + length, bytes.size()) << "chunk " << type << " runs past the end";
        if (type == "IHDR") {
            ASSERT_EQ(length, 13u);
            const std::uint8_t* data = &bytes[pos + 8];
            png.width = big_endian(data);
            png.height = big_endian(data + 4);
            png.bit_depth = data[8];
            png.color_type = data[9];
            png.interlace = data[12];
        }
        // One zlib stream may be split across IDAT chunks at any byte, so the parts are joined
        // before inflating.
        if (type == "IDAT") {
            image_data.insert(image_data.end(), bytes.begin() + static_cast<long>(pos) + 8,
                              bytes.begin() + static_cast<long>(pos + 8 + length));
        }
        // The CRC covers the type and the data but not the length field, hence the start at pos +
        // 4 and the 4 extra bytes.
        const std::uint32_t crc =
            static_cast<std::uint32_t>(crc32(0, &bytes[pos + 4], static_cast<uInt>(length + 4)));
        EXPECT_EQ(big_endian(&bytes[pos + 8 + length]), crc) << "CRC of chunk " << type;
        png.chunk_types.push_back(type);
        pos += 12 + length;
    }
    EXPECT_EQ(pos, bytes.size()) << "bytes after the last chunk";
    inflate_image_data(image_data, png);
}

void decode_pixels(const std::filesystem::path& path, PngFile& png) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0) << image.message;
    // The format follows the colour type found by the chunk walk, which must have run first.
    // Pixels thus keep the 3 or 4 bytes they are stored with.
    image.format = png.color_type == PNG_COLOR_TYPE_RGB_ALPHA ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png.pixels.resize(PNG_IMAGE_SIZE(image));
    const int ok = png_image_finish_read(&image, nullptr, png.pixels.data(), 0, nullptr);
    const std::string message = image.message;
    // Freed before the assertion, which returns from the function on failure and would skip it.
    png_image_free(&image);
    ASSERT_NE(ok, 0) << message;
}

}  // namespace

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

PngFile read_png_file(const std::filesystem::path& path) {
    PngFile png;
    read_chunks(read_bytes(path), png);
    decode_pixels(path, png);
    return png;
}

std::vector<std::string> folder_entries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

void expect_palette_layout(const PngFile& png, int width, int height, int channels) {
    ASSERT_FALSE(png.chunk_types.empty());
    EXPECT_EQ(png.chunk_types.front(), "IHDR");
    EXPECT_EQ(png.chunk_types.back(), "IEND");
    // Written as k + 1 < size rather than k < size - 1, so the unsigned arithmetic cannot wrap.
    for (std::size_t k = 1; k + 1 < png.chunk_types.size(); ++k) {
        EXPECT_EQ(png.chunk_types[k], "IDAT") << "chunk " << k;
    }
    EXPECT_EQ(png.width, static_cast<std::uint32_t>(width));
    EXPECT_EQ(png.height, static_cast<std::uint32_t>(height));
    EXPECT_EQ(png.bit_depth, 8);
    EXPECT_EQ(png.color_type, channels == 4 ? 6 : 2);
    EXPECT_EQ(png.interlace, 0);
    EXPECT_EQ(png.zlib_error, "");
    // Each row carries one filter byte before its pixels: 96 x 96 in RGB makes 96 * (96 * 3 + 1) =
    // 27744 bytes.
    EXPECT_EQ(png.inflated_bytes,
              static_cast<std::size_t>(height) * (static_cast<std::size_t>(width) * channels + 1));
}

// Values wrap modulo 256: entry 20 is {140, 235, 5}, its blue being 261 - 256. The steps are odd,
// so a channel repeats only after 256 entries.
std::vector<RgbColor> wheel_colors(std::size_t n) {
    std::vector<RgbColor> colors;
    for (std::size_t i = 0; i < n; ++i) {
        colors.push_back({static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(255 - i),
                          static_cast<std::uint8_t>(i * 13 + 1)});
    }
    return colors;
}

}  // namespace tondoreel::testing
