/*
 * Encodes an image with libpng into a ByteSink, passing the output through a buffer that write_png
 * owns. An encoding runs as start_png, write_png_rows for each group of rows, finish_png, and a
 * last flush_sink. All of them share one PngSink, which libpng hands back to the callbacks as a
 * plain pointer. A failure in a callback jumps to the setjmp of the running step, which returns
 * false, and only then does write_png turn it into an exception.
 */
#include "libpng_writer.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <vector>

#include "core/png/save_cancelled.h"

namespace tondoreel {

namespace {

constexpr std::size_t OUTPUT_BUFFER_BYTES = std::size_t{1} << 16;
constexpr std::size_t COMPRESSION_BUFFER_BYTES = std::size_t{1} << 16;
// Also the distance between two questions to `should_cancel`: a smaller group reacts sooner but
// sets up a setjmp more often.
constexpr int ROWS_PER_STEP = 64;
// Zero could not mark "not set", since level 0 and strategy 0 are real zlib settings.
constexpr int LIBPNG_DEFAULT = -1;

// Everything libpng's callbacks touch. libpng reports failures by longjmp, which must never
// skip a destructor: so this is plain data, and every frame between a setjmp below and the
// callbacks holds plain data only. Owned resources live in write_png's frame, outside.
struct PngSink {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ByteSink* out = nullptr;
    unsigned char* buffer = nullptr;
    std::size_t buffered = 0;
    // Counts bytes the sink has accepted. What still waits in `buffer` is missing from it until
    // flush_sink succeeds.
    std::size_t written = 0;
    std::exception_ptr write_failure;  // owned by write_png's frame, which no longjmp skips
    // A fixed array needs no destructor, so a longjmp may pass over it; longer messages are cut to
    // 255 characters.
    char message[256] = {};
};

// The encoder settings as plain integers, LIBPNG_DEFAULT where libpng keeps its own choice.
struct EncoderSettings {
    int level;
    int filter_mask;
    int strategy;
    int memory_level;
};

// The sink throws; libpng's frames must not be unwound by an exception, so it is caught here,
// kept, and reported to libpng as a plain failure.
bool write_all(PngSink* sink, const unsigned char* data, std::size_t length) {
    try {
        sink->out->write(data, length);
    } catch (...) {
        sink->write_failure = std::current_exception();
        return false;
    }
    sink->written += length;
    return true;
}

bool flush_sink(PngSink* sink) {
    const std::size_t pending = sink->buffered;
    // Emptied before the write, so bytes that fail to go out are dropped and not sent again by a
    // later flush.
    sink->buffered = 0;
    return write_all(sink, sink->buffer, pending);
}

bool append_to_sink(PngSink* sink, const unsigned char* data, std::size_t length) {
    // Flushing first keeps the bytes in order: with 65000 waiting and 1000 arriving, the 65000 go
    // out and the 1000 start a new buffer. A block of 65536 or more finds the buffer empty after
    // this test, so it can go straight to the sink below.
    if (sink->buffered + length > OUTPUT_BUFFER_BYTES && !flush_sink(sink)) {
        return false;
    }
    if (length >= OUTPUT_BUFFER_BYTES) {
        return write_all(sink, data, length);
    }
    std::memcpy(sink->buffer + sink->buffered, data, length);
    sink->buffered += length;
    return true;
}

// libpng requires that its error handler never return. The text is copied before the jump because
// it may live in a frame that the jump discards.
void on_png_error(png_structp png, png_const_charp message) {
    auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
    std::snprintf(sink->message, sizeof sink->message, "%s", message);
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

void on_png_write(png_structp png, png_bytep data, std::size_t length) {
    if (!append_to_sink(static_cast<PngSink*>(png_get_io_ptr(png)), data, length)) {
        // png_error does not return. Its text is only a filler, as throw_failure prefers the
        // exception kept by write_all.
        png_error(png, "write failed");
    }
}

void on_png_flush(png_structp png) {
    if (!flush_sink(static_cast<PngSink*>(png_get_io_ptr(png)))) {
        png_error(png, "write failed");
    }
}

// The three steps of an encoding, each under its own setjmp. Each returns false when libpng
// failed; the sink then holds the reason.
bool start_png(PngSink* sink, const PngImageView* image, const EncoderSettings* settings) {
    // The direct call gives 0 and goes on; a libpng error comes back here with 1. The jump target
    // is valid only while this function runs, which is why each step sets its own.
    if (setjmp(png_jmpbuf(sink->png))) {
        return false;
    }
    const int color_type = image->channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    png_set_IHDR(sink->png, sink->info, static_cast<png_uint_32>(image->width),
                 static_cast<png_uint_32>(image->height), 8, color_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // These settings must be in place before the first row is compressed. A field left at
    // LIBPNG_DEFAULT makes no call at all.
    if (settings->level != LIBPNG_DEFAULT) {
        png_set_compression_level(sink->png, settings->level);
    }
    if (settings->filter_mask != LIBPNG_DEFAULT) {
        png_set_filter(sink->png, PNG_FILTER_TYPE_BASE, settings->filter_mask);
    }
    if (settings->strategy != LIBPNG_DEFAULT) {
        png_set_compression_strategy(sink->png, settings->strategy);
    }
    if (settings->memory_level != LIBPNG_DEFAULT) {
        png_set_compression_mem_level(sink->png, settings->memory_level);
    }
    // libpng emits an IDAT chunk whenever this buffer fills, so it also bounds the size of those
    // chunks.
    png_set_compression_buffer_size(sink->png, COMPRESSION_BUFFER_BYTES);
    png_write_info(sink->png, sink->info);
    return true;
}

bool write_png_rows(PngSink* sink, const std::uint8_t* first_row, std::size_t row_bytes,
                    int count) {
    if (setjmp(png_jmpbuf(sink->png))) {
        return false;
    }
    for (int k = 0; k < count; ++k) {
        png_write_row(sink->png, first_row + static_cast<std::size_t>(k) * row_bytes);
    }
    return true;
}

bool finish_png(PngSink* sink) {
    if (setjmp(png_jmpbuf(sink->png))) {
        return false;
    }
    png_write_end(sink->png, nullptr);
    return true;
}

// Frees libpng's structures on every way out of write_png.
class PngStructs {
public:
    explicit PngStructs(PngSink& sink) : _sink(sink) {}
    // Reads the pointers through the reference at destruction time, so it also frees an info
    // struct created after this object. libpng accepts a null info, the state left when creating
    // it fails.
    ~PngStructs() { png_destroy_write_struct(&_sink.png, &_sink.info); }
    PngStructs(const PngStructs&) = delete;
    PngStructs& operator=(const PngStructs&) = delete;

private:
    PngSink& _sink;
};

// Does not return. A kept sink exception comes first, so the caller sees the original error and
// its type.
void throw_failure(const PngSink& sink) {
    if (sink.write_failure) {
        std::rethrow_exception(sink.write_failure);
    }
    throw std::runtime_error(sink.message);
}

int filter_mask(PngFilter filter) {
    switch (filter) {
        case PngFilter::NONE:
            return PNG_FILTER_NONE;
        case PngFilter::SUB:
            return PNG_FILTER_SUB;
        case PngFilter::UP:
            return PNG_FILTER_UP;
        case PngFilter::AVERAGE:
            return PNG_FILTER_AVG;
        case PngFilter::PAETH:
            return PNG_FILTER_PAETH;
    }
    return LIBPNG_DEFAULT;
}

EncoderSettings encoder_settings(const LibpngOptions& options) {
    // The adaptive choice wins over a single filter, and zlib_strategy is asked only when a
    // strategy is set.
    return {options.compression_level.value_or(LIBPNG_DEFAULT),
            options.adaptive_filter ? PNG_ALL_FILTERS
            : options.filter        ? filter_mask(*options.filter)
                                    : LIBPNG_DEFAULT,
            options.strategy ? zlib_strategy(options) : LIBPNG_DEFAULT,
            options.memory_level.value_or(LIBPNG_DEFAULT)};
}

}  // namespace

LibpngOptions libpng_defaults() {
    LibpngOptions options;
    // Clears the level that a fresh LibpngOptions starts with, so encoder_settings leaves the
    // level to libpng.
    options.compression_level.reset();
    return options;
}

LibpngOptions libpng_level9_adaptive() {
    return LibpngOptions{};
}

std::size_t write_png(ByteSink& out, PngImageView image, const LibpngOptions& options,
                      const std::function<bool()>& should_cancel) {
    check_png_image(image);
    std::vector<unsigned char> buffer(OUTPUT_BUFFER_BYTES);
    PngSink sink;
    sink.out = &out;
    sink.buffer = buffer.data();
    sink.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, on_png_error, on_png_warning);
    if (sink.png == nullptr) {
        throw std::bad_alloc();
    }
    // Declared after `sink` and `buffer`, hence destroyed before them, while the pointers it frees
    // are still there.
    const PngStructs owner(sink);
    sink.info = png_create_info_struct(sink.png);
    if (sink.info == nullptr) {
        throw std::bad_alloc();
    }
    png_set_write_fn(sink.png, &sink, on_png_write, on_png_flush);

    const EncoderSettings settings = encoder_settings(options);
    if (!start_png(&sink, &image, &settings)) {
        throw_failure(sink);
    }
    const std::size_t row_bytes = static_cast<std::size_t>(image.width) * image.channels;
    for (int y = 0; y < image.height; y += ROWS_PER_STEP) {
        // Asked before each group, the first included. A cancel leaves the bytes already written
        // in the sink. A height of 150 gives groups of 64, 64 and 22 rows.
        if (should_cancel && should_cancel()) {
            throw SaveCancelled();
        }
        const int count = std::min(ROWS_PER_STEP, image.height - y);
        if (!write_png_rows(&sink, image.pixels + static_cast<std::size_t>(y) * row_bytes,
                            row_bytes, count)) {
            throw_failure(sink);
        }
    }
    // finish_png must come first, since the closing chunk may still land in the buffer. A failure
    // of this last flush happens outside libpng, and throw_failure finds its exception in the
    // sink.
    if (!finish_png(&sink) || !flush_sink(&sink)) {
        throw_failure(sink);
    }
    return sink.written;
}

std::size_t write_png(int fd, PngImageView image, const LibpngOptions& options,
                      const std::function<bool()>& should_cancel) {
    DescriptorSink out(fd);
    return write_png(out, image, options, should_cancel);
}

}  // namespace tondoreel
