#pragma once

#include <cstdint>
#include <memory>
#include <opencv2/core/mat.hpp>
#include <optional>

#include "core/picture/frame_converter.h"
#include "core/picture/stream_color.h"
#include "core/video/frame_numbering.h"
#include "core/video/frame_skip_policy.h"
#include "core/video/frame_source.h"
#include "core/video/non_reference_packets.h"
#include "core/video/reading_stop.h"
#include "core/video/stream_extent.h"

extern "C" {
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
}

namespace tondoreel {

// The reader of every video: a FrameSource of our own on libavformat and libavcodec, whose
// pictures a converter turns into BGR. It visits the frames that OpenCV 4.6's FFmpeg backend
// visits under the same calls, and numbers them as it does (frame_numbering.h): the same
// properties, the same grab, the same seek (with its backward retries), the same position, the
// same decoder, the same picture rotation by the stream's display matrix; with the plain
// converter, the same pixels. Every palette was made with those numbers and pixels.
//
// Where it parts from the backend, it is where the backend gives a plainly wrong result on a
// valid file: a stream whose frame count may be a guess (a Matroska file, whose timestamps may
// start late and whose average rate says little of a variable frame rate; an elementary stream
// of unknown length) has its packets counted at the opening, in a pass of its own over the
// file, and a count that shows the estimate wrong stands in its place (frame_numbering.h). Its
// decoder runs on as many threads as the process may use processors, not as the machine has.
//
// It opens under no process-wide lock, and every call into libav that may block asks `stop`
// (through libav's interrupt callback, and before each packet): once it is requested, the call
// under way returns as soon as libav gives control back, failed.
class LibavFrameSource final : public FrameSource {
public:
    explicit LibavFrameSource(ReadingStop stop = {});
    ~LibavFrameSource() override;
    LibavFrameSource(const LibavFrameSource&) = delete;
    LibavFrameSource& operator=(const LibavFrameSource&) = delete;

    // Opens nothing that is not a readable regular file, and opens it as a file whatever its
    // name looks like.
    bool open(const std::filesystem::path& path) override;
    std::string open_failure() const override { return _open_failure; }

    double fps() override;
    double frame_count() override;
    double frame_width() override;
    double frame_height() override;

    // Leaves out of the decoding the packets of non-reference frames (see NonReferencePackets)
    // that no read needs, where FrameSkipPolicy can tell where they fall. A read of a frame left
    // out (one the plan did not list), or a packet the decoder fails on, has the reading since
    // the last seek or the opening made again, decoding everything: every call's result stays
    // that of a full decode.
    void plan_reads(std::span<const std::int64_t> frames) override;
    bool grab() override;
    bool seek(std::int64_t frame) override;
    // Converts through the stream's converter, made at the first picture read.
    bool read(cv::Mat& frame) override;
    std::int64_t position() override;
    void release() override;

    std::optional<StreamColor> stream_color() const override { return _color; }
    void set_converters(StreamConverterFactory&& converters) override;
    std::optional<StreamExtent> known_extent() const override { return _extent; }

    // The open stream's colour record: its tags once opened, completed from the first picture
    // read (see complete_from_picture); nothing while no stream is open.
    const std::optional<StreamColor>& color() const { return _color; }

    // Pictures the decoder has given back, and packets of frames left undecoded, since the
    // opening.
    std::int64_t frames_decoded() const { return _frames_decoded; }
    std::int64_t frames_left_out() const { return _frames_left_out; }

private:
    bool _opened() const;
    bool _stopped() const;
    bool _open_stream(unsigned index);
    void _count_frames(const std::filesystem::path& absolute);
    bool _grab_frame();
    bool _decode_next();
    bool _next_is_left_out();
    void _start_skipping(const std::filesystem::path& path);
    bool _decode_again();
    bool _leave_out(const AVPacket& packet);
    std::optional<std::int64_t> _index_of(std::int64_t pts) const;
    bool _retrieve(cv::Mat& frame);
    void _rotate(cv::Mat& frame) const;

    ReadingStop _stop;
    StreamConverterFactory _converters;
    std::string _open_failure;

    AVFormatContext* _input = nullptr;
    AVCodecContext* _decoder = nullptr;
    AVStream* _video = nullptr;
    int _stream = -1;
    AVFrame* _picture = nullptr;
    AVPacket* _packet = nullptr;
    StreamTiming _timing;
    std::int64_t _total_frames = 0;
    std::optional<StreamExtent> _extent;
    std::int64_t _picture_pts = 0;
    std::int64_t _frame_number = 0;
    std::int64_t _first_frame_number = -1;
    int _frame_width = 0;
    int _frame_height = 0;
    bool _converted_once = false;
    int _rotation_angle = 0;

    // Leaving frames out: the decoder's next picture is held in _picture while frames left out
    // before it are delivered.
    FrameSkipPolicy _skipping;
    NonReferencePackets _non_reference;
    bool _held = false;
    std::filesystem::path _path;             // opened
    std::optional<std::int64_t> _last_seek;  // since the opening
    std::int64_t _held_pts = 0;
    std::int64_t _frames_decoded = 0;
    std::int64_t _frames_left_out = 0;
    // Since the decoder last started (the opening or a seek).
    std::int64_t _left_out_since_start = 0;
    bool _trouble = false;     // the decoder failed on a packet, or too many were not video
    bool _seeking = false;     // in seek
    bool _seek_again = false;  // the seek under way must be made again, decoding everything

    std::optional<StreamColor> _color;
    std::unique_ptr<FrameConverter> _converter;
};

// The most threads one decoder gets, as libavcodec's own choice allows: more overlap nothing
// more, and a reading stuck for good (a share that stopped answering) holds its decoder's
// threads until the process ends.
inline constexpr int MAX_DECODER_THREADS = 16;

// The decoder's threads: one per processor the calling thread may run on (in a container or
// under taskset, fewer than the machine has; each thread holds frames of its own), at most
// MAX_DECODER_THREADS.
int decoder_thread_count();

}  // namespace tondoreel
