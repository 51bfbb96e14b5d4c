#include "core/png/png_band_writer.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/png/png_chunks.h"
#include "core/png/png_row_filter.h"
#include "core/png/save_cancelled.h"

namespace tondoreel {

namespace {

// Rows filtered and compressed at a time; between two groups the write can be cancelled.
constexpr int ROWS_PER_STEP = 64;
constexpr std::size_t WINDOW_BYTES = 32768;
constexpr int WINDOW_BITS = 15;
constexpr std::size_t MIN_BAND_BYTES = std::size_t{1} << 20;
// Bands of a disc do not cost the same (flat colour compresses faster than wedge borders):
// a few bands per thread, taken in turn, keep every thread busy to the end.
constexpr std::size_t BANDS_PER_THREAD = 4;
constexpr std::size_t OUTPUT_STEP_BYTES = std::size_t{1} << 16;
constexpr std::uint32_t ADLER_BASE = 65521;

// The raster as the PNG stream sees it.
struct RowLayout {
    const std::uint8_t* pixels;
    std::size_t row_bytes;
    std::size_t filtered_row_bytes;  // with the filter's type byte
    int pixel_bytes;
    PngFilter filter;
};

void filter_rows(const RowLayout& layout, int first, int count, std::uint8_t* out) {
    for (int k = 0; k < count; ++k) {
        const std::uint8_t* row =
            layout.pixels + static_cast<std::size_t>(first + k) * layout.row_bytes;
        const std::uint8_t* above = first + k > 0 ? row - layout.row_bytes : nullptr;
        filter_png_row(layout.filter, row, above, layout.row_bytes, layout.pixel_bytes,
                       out + static_cast<std::size_t>(k) * layout.filtered_row_bytes);
    }
}

// One band's deflate stream: raw deflate (no zlib header or checksum of its own), owned.
class BandDeflater {
public:
    BandDeflater(const PngOptions& options) {
        if (deflateInit2(&_stream, zlib_level(options), Z_DEFLATED, -WINDOW_BITS,
                         zlib_memory_level(options), zlib_strategy(options)) != Z_OK) {
            throw std::runtime_error("Could not start the compressor");
        }
    }
    ~BandDeflater() { deflateEnd(&_stream); }
    BandDeflater(const BandDeflater&) = delete;
    BandDeflater& operator=(const BandDeflater&) = delete;

    void set_dictionary(const std::uint8_t* data, std::size_t length) {
        if (deflateSetDictionary(&_stream, data, static_cast<uInt>(length)) != Z_OK) {
            throw std::runtime_error("Could not prime the compressor");
        }
    }

    // Compresses `length` bytes onto the end of `out`; `flush` is Z_NO_FLUSH, Z_FULL_FLUSH or
    // Z_FINISH.
    void compress(const std::uint8_t* data, std::size_t length, int flush,
                  std::vector<std::uint8_t>& out) {
        _stream.next_in = const_cast<Bytef*>(data);
        _stream.avail_in = static_cast<uInt>(length);
        do {
            _stream.next_out = _chunk.data();
            _stream.avail_out = static_cast<uInt>(_chunk.size());
            if (deflate(&_stream, flush) == Z_STREAM_ERROR) {
                throw std::runtime_error("The compressor failed");
            }
            out.insert(out.end(), _chunk.data(),
                       _chunk.data() + (_chunk.size() - _stream.avail_out));
        } while (_stream.avail_out == 0);
    }

private:
    z_stream _stream{};
    std::vector<std::uint8_t> _chunk = std::vector<std::uint8_t>(OUTPUT_STEP_BYTES);
};

struct Band {
    int first_row = 0;
    int end_row = 0;
    std::vector<std::uint8_t> compressed;
    std::uint32_t adler = 1;  // of the band's filtered bytes
    std::uint64_t filtered_bytes = 0;
    bool done = false;  // under Progress::mutex
};

// What the compressing threads tell the calling thread.
struct Progress {
    std::mutex mutex;
    std::condition_variable changed;
    int steps_done = 0;
    std::exception_ptr failure;
    std::atomic<bool> stop{false};
};

// Primes a band with the filtered data just before it, as a single stream would have in its
// window at that point.
void prime(BandDeflater& deflater, const RowLayout& layout, int first_row) {
    const auto rows_in_window = static_cast<int>((WINDOW_BYTES + layout.filtered_row_bytes - 1) /
                                                 layout.filtered_row_bytes);
    const int rows = std::min(first_row, rows_in_window);
    std::vector<std::uint8_t> before(static_cast<std::size_t>(rows) * layout.filtered_row_bytes);
    filter_rows(layout, first_row - rows, rows, before.data());
    const std::size_t length = std::min(before.size(), WINDOW_BYTES);
    deflater.set_dictionary(before.data() + before.size() - length, length);
}

void compress_band(const RowLayout& layout, const PngOptions& options, bool last, Band& band,
                   Progress& progress) {
    try {
        BandDeflater deflater(options);
        if (band.first_row > 0) {
            prime(deflater, layout, band.first_row);
        }
        // One row at a time: zlib's output does not depend on how its input is handed over, and
        // a row is all the memory a band needs beside its compressed bytes.
        std::vector<std::uint8_t> row(layout.filtered_row_bytes);
        for (int y = band.first_row; y < band.end_row; y += ROWS_PER_STEP) {
            if (progress.stop) {
                return;
            }
            const int step_end = std::min(y + ROWS_PER_STEP, band.end_row);
            for (int r = y; r < step_end; ++r) {
                filter_rows(layout, r, 1, row.data());
                band.adler = static_cast<std::uint32_t>(
                    adler32(band.adler, row.data(), static_cast<uInt>(row.size())));
                band.filtered_bytes += row.size();
                const bool last_row = r + 1 == band.end_row;
                const int flush = !last_row ? Z_NO_FLUSH : last ? Z_FINISH : Z_FULL_FLUSH;
                deflater.compress(row.data(), row.size(), flush, band.compressed);
            }
            const bool band_ends = step_end == band.end_row;
            const std::lock_guard lock(progress.mutex);
            ++progress.steps_done;
            band.done = band_ends;
            progress.changed.notify_all();
        }
    } catch (...) {
        const std::lock_guard lock(progress.mutex);
        if (!progress.failure) {
            progress.failure = std::current_exception();
        }
        progress.stop = true;
        progress.changed.notify_all();
    }
}

// The compressing threads: told to stop and joined on every way out of the write.
class BandThreads {
public:
    explicit BandThreads(Progress& progress) : _progress(progress) {}
    ~BandThreads() {
        _progress.stop = true;
        for (std::thread& thread : _threads) {
            thread.join();
        }
    }
    BandThreads(const BandThreads&) = delete;
    BandThreads& operator=(const BandThreads&) = delete;

    template <class... Args>
    void start(Args&&... args) {
        _threads.emplace_back(std::forward<Args>(args)...);
    }

private:
    Progress& _progress;
    std::vector<std::thread> _threads;
};

// The two bytes that open a zlib stream: deflate with a 32 KiB window, and the level class
// zlib itself would record for these settings.
std::array<std::uint8_t, 2> zlib_header(const PngOptions& options) {
    const int level = zlib_level(options);
    const int level_class = zlib_strategy(options) >= Z_HUFFMAN_ONLY || level < 2 ? 0
                            : level < 6                                           ? 1
                            : level == 6                                          ? 2
                                                                                  : 3;
    unsigned header = (0x78u << 8) | (static_cast<unsigned>(level_class) << 6);
    header += 31 - header % 31;
    return {static_cast<std::uint8_t>(header >> 8), static_cast<std::uint8_t>(header)};
}

std::vector<Band> cut_into_bands(int height, int bands) {
    std::vector<Band> cut(static_cast<std::size_t>(bands));
    for (int b = 0; b < bands; ++b) {
        cut[b].first_row = static_cast<int>(static_cast<long long>(height) * b / bands);
        cut[b].end_row = static_cast<int>(static_cast<long long>(height) * (b + 1) / bands);
    }
    return cut;
}

}  // namespace

int png_band_count(const PngImageView& image, unsigned threads) {
    const std::size_t filtered_bytes = static_cast<std::size_t>(image.height) *
                                       (static_cast<std::size_t>(image.width) * image.channels + 1);
    const std::size_t by_size = std::max<std::size_t>(1, filtered_bytes / MIN_BAND_BYTES);
    const std::size_t wanted = threads <= 1 ? 1 : std::size_t{threads} * BANDS_PER_THREAD;
    const std::size_t bands = std::min(wanted, by_size);
    return static_cast<int>(std::min<std::size_t>(bands, std::max(image.height, 1)));
}

std::size_t write_png_in_bands(ByteSink& out, PngImageView image, const PngOptions& options,
                               int bands, const std::function<bool()>& should_cancel) {
    check_png_image(image);
    if (!options.filter) {
        throw std::invalid_argument("Bands are written with one fixed row filter");
    }
    const std::size_t row_bytes = static_cast<std::size_t>(image.width) * image.channels;
    const RowLayout layout{image.pixels, row_bytes, row_bytes + 1, image.channels, *options.filter};
    std::vector<Band> cut = cut_into_bands(image.height, std::clamp(bands, 1, image.height));

    PngChunkWriter chunks(out);
    chunks.signature();
    chunks.header(image);
    const auto header = zlib_header(options);
    chunks.image_data(header.data(), header.size());
    if (should_cancel && should_cancel()) {
        throw SaveCancelled();
    }

    Progress progress;
    std::uint32_t adler = 1;
    {
        // Each thread takes the next band not yet taken, so one whose bands compress quickly
        // goes on with another instead of waiting for a slower one at the end.
        BandThreads threads(progress);
        std::atomic<std::size_t> next_band{0};
        const auto take_bands = [&] {
            for (std::size_t b = next_band++; b < cut.size() && !progress.stop; b = next_band++) {
                compress_band(layout, options, b + 1 == cut.size(), cut[b], progress);
            }
        };
        const std::size_t thread_count =
            std::min<std::size_t>(cut.size(), std::max(1u, std::thread::hardware_concurrency()));
        for (std::size_t t = 0; t < thread_count; ++t) {
            threads.start(take_bands);
        }
        // Asks about cancelling once per finished group of rows, and writes each band out as
        // soon as it and the bands before it are done, while later ones still compress.
        int steps_asked = 0;
        for (Band& band : cut) {
            for (;;) {
                std::unique_lock lock(progress.mutex);
                progress.changed.wait(lock, [&] {
                    return progress.failure || progress.steps_done > steps_asked || band.done;
                });
                if (progress.failure) {
                    std::rethrow_exception(progress.failure);
                }
                const int steps_done = progress.steps_done;
                const bool band_done = band.done;
                lock.unlock();
                for (; steps_asked < steps_done; ++steps_asked) {
                    if (should_cancel && should_cancel()) {
                        throw SaveCancelled();
                    }
                }
                if (band_done) {
                    break;
                }
            }
            chunks.image_data(band.compressed.data(), band.compressed.size());
            adler = join_adler32(adler, band.adler, band.filtered_bytes);
            std::vector<std::uint8_t>().swap(band.compressed);
        }
    }
    const std::uint8_t trailer[4] = {
        static_cast<std::uint8_t>(adler >> 24), static_cast<std::uint8_t>(adler >> 16),
        static_cast<std::uint8_t>(adler >> 8), static_cast<std::uint8_t>(adler)};
    chunks.image_data(trailer, sizeof trailer);
    chunks.end();
    return chunks.written();
}

std::uint32_t join_adler32(std::uint32_t first, std::uint32_t second, std::uint64_t second_length) {
    // The sums of the second piece, had they started from the first piece's sums instead of
    // from 1 and 0 (zlib's adler32_combine_).
    const std::uint64_t remainder = second_length % ADLER_BASE;
    std::uint64_t sum1 = first & 0xffff;
    std::uint64_t sum2 = (remainder * sum1) % ADLER_BASE;
    sum1 += (second & 0xffff) + ADLER_BASE - 1;
    sum2 += ((first >> 16) & 0xffff) + ((second >> 16) & 0xffff) + ADLER_BASE - remainder;
    if (sum1 >= ADLER_BASE) {
        sum1 -= ADLER_BASE;
    }
    if (sum1 >= ADLER_BASE) {
        sum1 -= ADLER_BASE;
    }
    if (sum2 >= 2 * std::uint64_t{ADLER_BASE}) {
        sum2 -= 2 * std::uint64_t{ADLER_BASE};
    }
    if (sum2 >= ADLER_BASE) {
        sum2 -= ADLER_BASE;
    }
    return static_cast<std::uint32_t>(sum1 | (sum2 << 16));
}

}  // namespace tondoreel
