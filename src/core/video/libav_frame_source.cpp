#include "core/video/libav_frame_source.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/mathematics.h>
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

// What tells a non-reference packet of the stream from the others.
NonReferencePackets non_reference_packets_of(const AVCodecParameters& parameters) {
    BitstreamKind kind = BitstreamKind::other;
    switch (parameters.codec_id) {
        case AV_CODEC_ID_H264:
            kind = BitstreamKind::h264;
            break;
        case AV_CODEC_ID_HEVC:
            kind = BitstreamKind::hevc;
            break;
        case AV_CODEC_ID_MPEG1VIDEO:
        case AV_CODEC_ID_MPEG2VIDEO:
            kind = BitstreamKind::mpeg12;
            break;
        default:
            return {};
    }
    if (parameters.extradata == nullptr || parameters.extradata_size <= 0) {
        return {kind, {}};
    }
    return {kind, {parameters.extradata, static_cast<std::size_t>(parameters.extradata_size)}};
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
    _start_skipping(path);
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

// The decoder's next picture into _picture, as the backend gets it: first one the decoder
// still holds from packets sent before (the backend takes no timestamp from it), else packet
// after packet. Packets of frames left out never reach the decoder.
bool LibavFrameSource::_decode_next() {
    _held_pts = AV_NOPTS_VALUE;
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
                _trouble = true;
                break;
            }
            continue;
        }
        if (_packet->data != nullptr && _leave_out(*_packet)) {
            continue;
        }
        if (const int sent = avcodec_send_packet(_decoder, _packet); sent < 0) {
            _trouble = _trouble || sent != AVERROR_EOF;
            break;
        }
        if (_packet->data != nullptr) {
            _skipping.sent(_index_of(_packet->pts));
        }
        ret = avcodec_receive_frame(_decoder, _picture);
        if (ret >= 0) {
            const std::int64_t pts = _picture->pts;
            _held_pts = pts != AV_NOPTS_VALUE && pts != 0 ? pts : _picture->pkt_dts;
            valid = true;
        } else if (ret == AVERROR(EAGAIN)) {
            continue;
        } else {
            _trouble = _trouble || ret != AVERROR_EOF;
            if (++failures > MAX_ATTEMPTS) {
                break;
            }
        }
    }
    if (valid) {
        ++_frames_decoded;
    }
    return valid;
}

// Delivers the next frame: the decoder's next picture, or a frame left out that is due before
// it (the picture then waits in _picture for the next call).
bool LibavFrameSource::_grab_frame() {
    // Stopped, not even a picture the decoder already holds is handed out.
    if (!_opened() || _stopped()) {
        return false;
    }
    if (_timing.stated_frames > 0 && _frame_number > _timing.stated_frames) {
        return false;  // leaves the last timestamp as it was, as the backend does
    }
    _picture_pts = AV_NOPTS_VALUE;
    if (!_held) {
        _held = _decode_next();
        if (!_held && _stopped()) {
            return false;
        }
        if (std::exchange(_trouble, false) && _left_out_since_start > 0) {
            // The decoder failed on a packet with frames left out: the calls since the start
            // no longer meet the packets as a full decode's do. They are made again, decoding
            // everything, and then this one (a seek makes itself again).
            if (_seeking) {
                _seek_again = true;
                return false;
            }
            _decode_again();
            return _grab_frame();
        }
    }
    const std::optional<std::int64_t> index =
        _held ? _index_of(_picture->pts) : std::optional<std::int64_t>();
    if (_held ? index && _skipping.left_out_before(*index) : _skipping.has_left_out()) {
        _skipping.deliver_left_out();
        ++_frame_number;
        return true;
    }
    if (!_held) {
        return false;
    }
    _held = false;
    _picture_pts = _held_pts;
    _skipping.deliver_picture(index);
    ++_frame_number;
    if (_first_frame_number < 0) {
        _first_frame_number = frame_number_at(_timing, _picture_pts);
    }
    return true;
}

// Whether the next frame delivered would be one left out, which a read cannot convert.
bool LibavFrameSource::_next_is_left_out() {
    if (!_opened() || !_skipping.has_left_out() || _stopped()) {
        return false;
    }
    if (!_held) {
        _held = _decode_next();
        if (std::exchange(_trouble, false)) {
            return !_stopped();  // as in _grab_frame: decoded again from the start
        }
        if (!_held) {
            return !_stopped();
        }
    }
    const std::optional<std::int64_t> index = _index_of(_picture->pts);
    return index && _skipping.left_out_before(*index);
}

// A read of a frame that was left out, which only a read the plan did not list meets: the
// reading since the decoder last started is done again decoding everything, and nothing more is
// left out of the file, so that this frame and every position after are what they would have
// been. A seek started it: the seek is made again; the opening did: the file is opened again.
bool LibavFrameSource::_decode_again() {
    const std::int64_t next = _skipping.caller_next();
    const std::int64_t decoded = _frames_decoded;
    const std::int64_t left_out = _frames_left_out;
    const std::optional<std::int64_t> from_seek = _last_seek;
    if (from_seek) {
        _skipping.give_up();
        seek(*from_seek);
    } else {
        // The same stream again: its colours and converter stay those of the first picture
        // read, as does the size once a frame has been converted.
        const std::optional<StreamColor> color = _color;
        std::unique_ptr<FrameConverter> converter = std::move(_converter);
        const bool converted_once = _converted_once;
        const int width = _frame_width;
        const int height = _frame_height;
        const std::filesystem::path path = _path;
        if (!open(path)) {
            return false;
        }
        _skipping.give_up();
        _frames_decoded = decoded;
        _frames_left_out = left_out;
        if (converter) {
            _color = color;
            _converter = std::move(converter);
        }
        if (converted_once) {
            _converted_once = true;
            _frame_width = width;
            _frame_height = height;
        }
    }
    for (std::int64_t number = from_seek.value_or(0); number < next; ++number) {
        if (!_grab_frame()) {
            break;
        }
    }
    _trouble = false;
    return true;
}

// The frame a timestamp stands for, counted in the stream's mean frame duration; nothing
// without a timestamp or a frame rate.
std::optional<std::int64_t> LibavFrameSource::_index_of(std::int64_t pts) const {
    const AVRational rate = _video->avg_frame_rate;
    if (pts == AV_NOPTS_VALUE || rate.num <= 0 || rate.den <= 0 || _video->time_base.num <= 0 ||
        _video->time_base.den <= 0) {
        return std::nullopt;
    }
    const std::int64_t index = av_rescale_q(pts, _video->time_base, av_inv_q(rate));
    if (index == INT64_MIN) {
        return std::nullopt;  // out of range
    }
    return index;
}

// The frames of this opening's stream that can be left out: those its bitstream tells are no
// reference, once the plan of reads is known.
void LibavFrameSource::_start_skipping(const std::filesystem::path& path) {
    _path = path;
    _last_seek.reset();
    _skipping = FrameSkipPolicy();
    _skipping.restart(0);
    _held = false;
    _frames_decoded = 0;
    _frames_left_out = 0;
    _left_out_since_start = 0;
    _trouble = false;
    _seeking = false;
    _seek_again = false;
    _non_reference =
        _video != nullptr ? non_reference_packets_of(*_video->codecpar) : NonReferencePackets();
}

void LibavFrameSource::plan_reads(std::span<const std::int64_t> frames) {
    _skipping.plan(frames);
}

// Leaves a packet out when the bitstream calls it no reference, nothing marks it as needed
// (a keyframe, one the decoder must decode for the next ones, a damaged one) and the policy
// can place its frame.
bool LibavFrameSource::_leave_out(const AVPacket& packet) {
    if (!_non_reference.supported() || !_skipping.planned()) {
        return false;
    }
    const bool droppable = _non_reference.is_droppable(
        {packet.data, static_cast<std::size_t>(std::max(packet.size, 0))});
    if (!droppable ||
        (packet.flags & (AV_PKT_FLAG_KEY | AV_PKT_FLAG_DISCARD | AV_PKT_FLAG_CORRUPT)) != 0) {
        return false;
    }
    const std::optional<std::int64_t> index = _index_of(packet.pts);
    if (!index || !_skipping.leave_out(*index)) {
        return false;
    }
    ++_frames_left_out;
    ++_left_out_since_start;
    return true;
}

bool LibavFrameSource::grab() {
    return _grab_frame();
}

bool LibavFrameSource::seek(std::int64_t frame) {
    if (!_opened() || _stopped()) {
        return false;
    }
    const std::int64_t target = std::min(frame, _total_frames);
    _last_seek = frame;
    _seeking = true;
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
        _held = false;
        _left_out_since_start = 0;
        _skipping.restart(0);
        _skipping.protect(frame);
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
        _skipping.set_caller_next(wrapping_add(_frame_number, 1));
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
        if (std::exchange(_seek_again, false)) {
            _skipping.give_up();
            _seeking = false;
            return seek(frame);
        }
        ++_frame_number;
        break;
    }
    _seeking = false;
    _skipping.set_caller_next(frame);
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
    if (_next_is_left_out() && !_decode_again()) {
        frame.release();
        return false;
    }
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
    _start_skipping({});
}

std::unique_ptr<FrameSource> make_frame_source(const ReadingStop& stop) {
    return std::make_unique<LibavFrameSource>(stop);
}

}  // namespace tondoreel
