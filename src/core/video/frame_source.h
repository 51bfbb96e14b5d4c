#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/picture/frame_converter.h"
#include "core/picture/stream_color.h"
#include "core/video/reading_stop.h"
#include "core/video/stream_extent.h"

namespace cv {
class Mat;
}

namespace tondoreel {

// Makes the converter of a stream, once its colour record is known.
using StreamConverterFactory =
    std::function<std::unique_ptr<FrameConverter>(const StreamColor& color)>;

// The few capture operations the sampler needs, behind an interface of our own so that
// the scan can be driven by a scripted source as well as by a real decoder.
class FrameSource {
public:
    virtual ~FrameSource() = default;

    // True when the video could be opened.
    virtual bool open(const std::filesystem::path& path) = 0;
    // Why the last `open` failed, when the source knows ("No such file or directory", "not a
    // regular file", ...); empty otherwise.
    virtual std::string open_failure() const { return {}; }

    // The four properties, exactly as the decoder reports them (possibly 0, negative,
    // infinite or not a number for a broken file).
    virtual double fps() = 0;
    virtual double frame_count() = 0;
    virtual double frame_width() = 0;
    virtual double frame_height() = 0;

    // The frames the caller will read, ascending, numbered as the caller counts them: from 0
    // at the opening, one more after every grab or read, and from the frame asked for after a
    // seek. Told before the first read, it lets a source leave frames that no read needs and no
    // other frame depends on undecoded; every call still gives the result, the position and the
    // frame it gives without it, reads of frames not listed included (they may cost more).
    virtual void plan_reads(std::span<const std::int64_t> frames) { (void)frames; }

    // Advances past one frame without converting it.
    virtual bool grab() = 0;
    // Positions the decoder so that the next read returns frame `frame`.
    virtual bool seek(std::int64_t frame) = 0;
    // Decodes the next frame into `frame` (BGR); false when there is none.
    virtual bool read(cv::Mat& frame) = 0;
    // The number of the frame the decoder would deliver next, as it counts them; negative when
    // it cannot tell. A read that failed because the video has run out of frames leaves it at
    // or below the frame that was asked for: at the number of frames the video really holds.
    virtual std::int64_t position() = 0;
    virtual void release() = 0;

    // What the open stream says of its colours (its tags, from the container and the stream's
    // headers), for a source that decodes a real stream; nothing for the others, which are read
    // as they come.
    virtual std::optional<StreamColor> stream_color() const { return std::nullopt; }
    // From the first picture on, pictures become BGR through the converter that `converters`
    // makes for the stream's colour record (completed from that picture); without it, through
    // the plain conversion. Called after `open`, before the first read.
    virtual void set_converters(StreamConverterFactory&& converters) {
        static_cast<void>(converters);
    }
    // How far the stream's packets reach, when the opening already went over them.
    virtual std::optional<StreamExtent> known_extent() const { return std::nullopt; }
};

// Makes a fresh, unopened source whose calls that may block give up once `stop` is requested;
// every opening of a video takes a new one.
using FrameSourceFactory = std::function<std::unique_ptr<FrameSource>(const ReadingStop& stop)>;

// The factory of real decoders: our own reader on libavformat and libavcodec.
std::unique_ptr<FrameSource> make_frame_source(const ReadingStop& stop);

// Releases a source when the scope that opened it is left, however it is left.
class FrameSourceGuard {
public:
    explicit FrameSourceGuard(FrameSource& source) : _source(&source) {}
    ~FrameSourceGuard() { release(); }
    FrameSourceGuard(const FrameSourceGuard&) = delete;
    FrameSourceGuard& operator=(const FrameSourceGuard&) = delete;

    // Releases now; later calls and the destructor do nothing more.
    void release() {
        if (_source != nullptr) {
            FrameSource* source = _source;
            _source = nullptr;
            source->release();
        }
    }

private:
    FrameSource* _source;
};

}  // namespace tondoreel
