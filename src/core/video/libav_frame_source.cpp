#include "core/video/libav_frame_source.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <opencv2/core.hpp>
#include <stdexcept>
#include <utility>

#include "core/video/file_check.h"
#include "core/video/file_input.h"
#include "core/video/stream_probe.h"

namespace tondoreel {

namespace {

// The backend's failed packet reads and decodes a grab allows itself, and its first step back
// before a seek.
constexpr int MAX_ATTEMPTS = 1 << 9;
constexpr int FIRST_SEEK_DELTA = 16;

Ratio ratio_of(AVRational r) {
    return {.num = r.num, .den = r.den};
}

// Matroska's segment duration counts from timestamp zero, not from the first frame, and its
// average frame rate is a guess.
bool duration_counts_from_zero(const AVFormatContext& input) {
    return input.iformat != nullptr && std::strstr(input.iformat->name, "matroska") != nullptr;
}

// A codec whose pictures come in coded order, as films are coded (MPEG-1/2, MPEG-4, H.264,
// HEVC), not one of pictures (PNG, JPEG, GIF, ...): a file of those named like a video holds an
// image, unless its container gives it a length.
bool film_coding(const AVCodecParameters& parameters) {
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(parameters.codec_id);
    return descriptor != nullptr && (descriptor->props & AV_CODEC_PROP_REORDER) != 0;
}

}  // namespace

int decoder_thread_count() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    int count = 0;
    if (::sched_getaffinity(0, sizeof(allowed), &allowed) == 0) {
        count = CPU_COUNT(&allowed);
    }
    if (count < 1) {
        count = static_cast<int>(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
    }
    return std::min(count, MAX_DECODER_THREADS);
}

LibavFrameSource::LibavFrameSource(ReadingStop stop) : _stop(std::move(stop)) {
    _picture_pts = AV_NOPTS_VALUE;
}

LibavFrameSource::~LibavFrameSource() {
    release();
}

bool LibavFrameSource::_opened() const {
    return _video != nullptr && _decoder != nullptr;
}

bool LibavFrameSource::_stopped() const {
    return _stop.requested();
}

void LibavFrameSource::set_converters(StreamConverterFactory&& converters) {
    _converters = std::move(converters);
    _converter.reset();
}

bool LibavFrameSource::open(const std::filesystem::path& path) {
    release();
    const std::optional<std::filesystem::path> absolute = decodable_path(path, _open_failure);
    if (!absolute) {
        return false;
    }
    if (_stopped()) {
        return false;
    }
    _input = open_file_input(*absolute, _stop).release();
    if (_input == nullptr) {
        return false;
    }
    // The backend takes the first video stream, and fails when its decoder cannot be opened.
    if (const int video = first_video_stream(*_input); video >= 0) {
        _open_stream(static_cast<unsigned>(video));
    }
    if (!_opened() || _picture == nullptr || _packet == nullptr) {
        release();
        return false;
    }
    _count_frames(*absolute);
    if (_stopped()) {
        release();
        return false;
    }
    return true;
}

bool LibavFrameSource::_open_stream(unsigned index) {
    AVStream* stream = _input->streams[index];
    const AVCodecParameters* parameters = stream->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (codec == nullptr) {
        return false;
    }
    _decoder = avcodec_alloc_context3(codec);
    if (_decoder == nullptr) {
        return false;
    }
    _decoder->thread_count = decoder_thread_count();
    if (avcodec_parameters_to_context(_decoder, parameters) < 0 ||
        avcodec_open2(_decoder, codec, nullptr) < 0) {
        avcodec_free_context(&_decoder);
        return false;
    }
    // As the backend does: the container's size wins over what the decoder made of it.
    if (parameters->width != 0 && _decoder->width != parameters->width) {
        _decoder->width = parameters->width;
    }
    if (parameters->height != 0 && _decoder->height != parameters->height) {
        _decoder->height = parameters->height;
    }
    _stream = static_cast<int>(index);
    _video = stream;
    _picture = av_frame_alloc();
    _packet = av_packet_alloc();
    _frame_width = _decoder->width;
    _frame_height = _decoder->height;
    if (const std::uint8_t* matrix =
            av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr)) {
        _rotation_angle =
            rounded(av_display_rotation_get(reinterpret_cast<const std::int32_t*>(matrix)));
        if (_rotation_angle < 0) {
            _rotation_angle += 360;
        }
    }
    _timing = StreamTiming{.avg_frame_rate = ratio_of(stream->avg_frame_rate),
                           .time_base = ratio_of(stream->time_base),
                           .start_time = stream->start_time,
                           .stream_duration = stream->duration,
                           .container_duration = _input->duration,
                           .stated_frames = stream->nb_frames};
    _color = stream_color_of(*stream);
    return true;
}

// A stream's frame count is the backend's estimate, unless that estimate may be a guess
// (frame_count_is_a_guess): then its packets are counted once, before its first frame is read,
// in a pass of its own over the file (the stream's reading stays where a fresh opening stands),
// the estimate is checked against them (counted_frames), and a read that fails as if the video
// had ended later finds the count known.
void LibavFrameSource::_count_frames(const std::filesystem::path& absolute) {
    _total_frames = estimated_frames(_timing);
    _extent.reset();
    if (!frame_count_is_a_guess(_timing, duration_counts_from_zero(*_input),
                                film_coding(*_video->codecpar))) {
        return;
    }
    const double fps = stream_fps(_timing);
    if (!(fps > 0) || !std::isfinite(fps)) {
        return;
    }
    const FileInput input = open_file_input(absolute, _stop);
    if (!input || _stream >= static_cast<int>(input->nb_streams)) {
        return;
    }
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (static_cast<int>(i) != _stream) {
            input->streams[i]->discard = AVDISCARD_ALL;  // their packets need not be read
        }
    }
    const std::optional<PacketPass> pass = pass_over_packets(*input, _stream, fps, _stop);
    if (!pass) {
        return;  // the demuxer stopped short of the end: what the packets say is not known
    }
    const AVStream& stream = *input->streams[_stream];
    const double seconds_per_tick = av_q2d(stream.time_base);
    _extent = extent_of_pass(*pass, fps, seconds_per_tick);
    PacketCount count{.packets = pass->packets};
    if (pass->latest_end) {
        // On the clock of the container's duration: from its start, or from zero for Matroska.
        const std::int64_t origin =
            duration_counts_from_zero(*input) || input->start_time == AV_NOPTS_VALUE
                ? 0
                : av_rescale_q(input->start_time, AV_TIME_BASE_Q, stream.time_base);
        count.last_end_seconds =
            static_cast<double>(wrapping_sub(*pass->latest_end, origin)) * seconds_per_tick;
    }
    _total_frames = counted_frames(_total_frames, stream_seconds(_timing), count);
}

double LibavFrameSource::fps() {
    return _opened() ? stream_fps(_timing) : 0;
}

double LibavFrameSource::frame_count() {
    return _opened() ? static_cast<double>(_total_frames) : 0;
}

double LibavFrameSource::frame_width() {
    if (!_opened()) {
        return 0;
    }
    return _rotation_angle % 180 != 0 ? _frame_height : _frame_width;
}

double LibavFrameSource::frame_height() {
    if (!_opened()) {
        return 0;
    }
    return _rotation_angle % 180 != 0 ? _frame_width : _frame_height;
}

bool LibavFrameSource::_grab_frame() {
    // Stopped, not even a picture the decoder already holds is handed out.
    if (!_opened() || _stopped()) {
        return false;
    }
    if (_timing.stated_frames > 0 && _frame_number > _timing.stated_frames) {
        return false;  // leaves the last timestamp as it was, as the backend does
    }
    _picture_pts = AV_NOPTS_VALUE;
    // A picture the decoder still holds from packets sent before; the backend takes no
    // timestamp from it.
    bool valid = avcodec_receive_frame(_decoder, _picture) >= 0;
    int failures = 0;
    while (!valid) {
        av_packet_unref(_packet);
        if (_stopped()) {
            break;
        }
        int ret = av_read_frame(_input, _packet);
        if (ret == AVERROR(EAGAIN)) {
            continue;
        }
        if (ret < 0 && _stopped()) {
            break;
        }
        if (ret == AVERROR_EOF) {
            // An empty packet: the decoder hands out the pictures it still holds.
            _packet->data = nullptr;
            _packet->size = 0;
            _packet->stream_index = _stream;
        }
        if (_packet->stream_index != _stream) {
            av_packet_unref(_packet);
            if (++failures > MAX_ATTEMPTS) {
                break;
            }
            continue;
        }
        if (avcodec_send_packet(_decoder, _packet) < 0) {
            break;
        }
        ret = avcodec_receive_frame(_decoder, _picture);
        if (ret >= 0) {
            const std::int64_t pts = _picture->pts;
            _picture_pts = pts != AV_NOPTS_VALUE && pts != 0 ? pts : _picture->pkt_dts;
            valid = true;
        } else if (ret == AVERROR(EAGAIN)) {
            continue;
        } else if (++failures > MAX_ATTEMPTS) {
            break;
        }
    }
    if (valid) {
        ++_frame_number;
        if (_first_frame_number < 0) {
            _first_frame_number = frame_number_at(_timing, _picture_pts);
        }
    }
    return valid;
}

bool LibavFrameSource::grab() {
    return _grab_frame();
}

bool LibavFrameSource::seek(std::int64_t frame) {
    if (!_opened() || _stopped()) {
        return false;
    }
    const std::int64_t target = std::min(frame, _total_frames);
    int delta = FIRST_SEEK_DELTA;
    // The first picture tells the stream's first frame number.
    if (_first_frame_number < 0 && _total_frames > 1) {
        _grab_frame();
    }
    for (;;) {
        const std::int64_t start = std::max<std::int64_t>(target - delta, 0);
        if (_total_frames > 1) {
            av_seek_frame(_input, _stream, timestamp_of_frame(_timing, start),
                          AVSEEK_FLAG_BACKWARD);
        }
        avcodec_flush_buffers(_decoder);
        if (target <= 0) {
            _frame_number = 0;
            break;
        }
        _grab_frame();
        if (target == 1) {
            _frame_number = 1;
            break;
        }
        _frame_number = wrapping_sub(frame_number_at(_timing, _picture_pts), _first_frame_number);
        if (_frame_number < 0 || _frame_number > target - 1) {
            // Landed past the frame (or nowhere): start further back, unless there is no
            // further back.
            if (start == 0 || delta >= INT_MAX / 4) {
                break;
            }
            delta = delta < FIRST_SEEK_DELTA ? delta * 2 : delta * 3 / 2;
            continue;
        }
        while (_frame_number < target - 1) {
            if (!_grab_frame()) {
                break;
            }
        }
        ++_frame_number;
        break;
    }
    return true;
}

void LibavFrameSource::_rotate(cv::Mat& frame) const {
    const int angle = _rotation_angle;
    if (angle % 360 == 0) {
        return;
    }
    if (angle == 90 || angle == -270) {
        cv::rotate(frame, frame, cv::ROTATE_90_CLOCKWISE);
    } else if (angle == 270 || angle == -90) {
        cv::rotate(frame, frame, cv::ROTATE_90_COUNTERCLOCKWISE);
    } else if (angle == 180 || angle == -180) {
        cv::rotate(frame, frame, cv::ROTATE_180);
    }
}

bool LibavFrameSource::_retrieve(cv::Mat& frame) {
    if (!_opened() || _picture->data[0] == nullptr) {
        return false;
    }
    if (!_converter) {
        complete_from_picture(*_color, *_picture);
        _converter = _converters ? _converters(*_color) : make_plain_converter();
        if (!_converter) {
            throw std::logic_error("The converter factory made no converter");
        }
    }
    const AVCodecParameters& parameters = *_video->codecpar;
    const PictureGeometry geometry{.coded_width = _decoder->coded_width,
                                   .coded_height = _decoder->coded_height,
                                   .stream_width = parameters.width,
                                   .stream_height = parameters.height};
    _converter->convert_decoded(*_picture, geometry, frame);
    if (!_converted_once && !frame.empty()) {
        _converted_once = true;
        _frame_width = parameters.width;
        _frame_height = parameters.height;
    }
    _rotate(frame);
    return true;
}

bool LibavFrameSource::read(cv::Mat& frame) {
    if (!_grab_frame()) {
        frame.release();
        return false;
    }
    _retrieve(frame);
    return !frame.empty();
}

std::int64_t LibavFrameSource::position() {
    return position_of(_opened() ? static_cast<double>(_frame_number) : 0);
}

void LibavFrameSource::release() {
    _converter.reset();
    _color.reset();
    _extent.reset();
    av_packet_free(&_packet);
    av_frame_free(&_picture);
    avcodec_free_context(&_decoder);
    if (_input != nullptr) {
        avformat_close_input(&_input);
    }
    _video = nullptr;
    _stream = -1;
    _timing = {};
    _total_frames = 0;
    _picture_pts = AV_NOPTS_VALUE;
    _frame_number = 0;
    _first_frame_number = -1;
    _frame_width = 0;
    _frame_height = 0;
    _converted_once = false;
    _rotation_angle = 0;
}

std::unique_ptr<FrameSource> make_frame_source(const ReadingStop& stop) {
    return std::make_unique<LibavFrameSource>(stop);
}

}  // namespace tondoreel
