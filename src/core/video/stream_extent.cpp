#include "core/video/stream_extent.h"

extern "C" {
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "core/video/file_input.h"

namespace tondoreel {

namespace {

// A demuxer that fails this many times in a row without reaching the end of the file is stuck;
// what it would find further on is unknown.
constexpr int MAX_FAILURES_IN_A_ROW = 512;

struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

// The largest timestamp a packet carries, if any.
std::optional<std::int64_t> timestamp_of(const AVPacket& packet) {
    std::optional<std::int64_t> stamp;
    for (const std::int64_t t : {packet.pts, packet.dts}) {
        if (t != AV_NOPTS_VALUE && (!stamp || t > *stamp)) {
            stamp = t;
        }
    }
    return stamp;
}

// Far beyond any frame a plan can ask for, and far from overflowing.
constexpr std::int64_t FRAME_CEILING = std::int64_t{1} << 62;

std::int64_t saturating_frame(double frames) {
    return frames >= static_cast<double>(FRAME_CEILING)
               ? FRAME_CEILING
               : static_cast<std::int64_t>(std::ceil(frames));
}

// A packet's end: its timestamp plus its duration, held clear of overflow.
std::int64_t end_of(std::int64_t stamp, std::int64_t duration) {
    const std::int64_t d = std::max<std::int64_t>(duration, 0);
    return stamp > std::numeric_limits<std::int64_t>::max() - d
               ? std::numeric_limits<std::int64_t>::max()
               : stamp + d;
}

}  // namespace

std::optional<PacketPass> pass_over_packets(AVFormatContext& input, int stream, double fps,
                                            const ReadingStop& stop) {
    if (stream < 0 || stream >= static_cast<int>(input.nb_streams)) {
        return std::nullopt;
    }
    const AVStream& video = *input.streams[stream];
    const double frames_per_tick = av_q2d(video.time_base) * fps;

    // A packet's frame number by its timestamp is (stamp - origin) × frames_per_tick; the lead of
    // packet i is how far that number runs ahead of i. The origin is the earliest stamp seen or
    // the stream's start, whichever is earlier, so that no number is underestimated.
    PacketPass pass;
    if (video.start_time != AV_NOPTS_VALUE) {
        pass.earliest = video.start_time;
    }
    bool any_stamp = false;
    int failures_in_a_row = 0;
    const std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    if (!packet) {
        return std::nullopt;
    }
    for (;;) {
        const int read = av_read_frame(&input, packet.get());
        if (read == AVERROR_EOF) {
            break;
        }
        if (read < 0) {
            if (stop.requested() || ++failures_in_a_row > MAX_FAILURES_IN_A_ROW) {
                if (stop.requested() || input.pb == nullptr || avio_feof(input.pb) == 0) {
                    return std::nullopt;
                }
                break;
            }
            continue;
        }
        failures_in_a_row = 0;
        if (packet->stream_index == stream) {
            if (const std::optional<std::int64_t> stamp = timestamp_of(*packet)) {
                const double lead = static_cast<double>(*stamp) * frames_per_tick -
                                    static_cast<double>(pass.packets);
                pass.lead_from_zero = any_stamp ? std::max(pass.lead_from_zero, lead) : lead;
                any_stamp = true;
                pass.earliest = pass.earliest ? std::min(*pass.earliest, *stamp) : *stamp;
                const std::int64_t end = end_of(*stamp, packet->duration);
                pass.latest_end = pass.latest_end ? std::max(*pass.latest_end, end) : end;
            }
            ++pass.packets;
        }
        av_packet_unref(packet.get());
    }
    if (stop.requested()) {
        return std::nullopt;
    }
    if (!any_stamp) {
        pass.earliest.reset();
    }
    return pass;
}

StreamExtent extent_of_pass(const PacketPass& pass, double fps, double seconds_per_tick) {
    const double frames_per_tick = seconds_per_tick * fps;
    double lead = 0;
    if (pass.earliest) {
        lead = std::max(
            0.0, pass.lead_from_zero - static_cast<double>(*pass.earliest) * frames_per_tick);
    }
    return StreamExtent{
        .packets = pass.packets,
        .first_unreachable = saturating_frame(static_cast<double>(pass.packets) + lead +
                                              static_cast<double>(STREAM_EXTENT_MARGIN))};
}

std::optional<StreamExtent> measure_stream_extent(const std::filesystem::path& path, double fps,
                                                  const ReadingStop& stop) {
    if (!(fps > 0) || !std::isfinite(fps)) {
        return std::nullopt;
    }
    const FileInput input = open_file_input(path, stop);
    if (!input) {
        return std::nullopt;
    }
    const int video = first_video_stream(*input);
    if (video < 0) {
        return std::nullopt;
    }
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (static_cast<int>(i) != video) {
            input->streams[i]->discard = AVDISCARD_ALL;  // their packets need not be read
        }
    }
    const std::optional<PacketPass> pass = pass_over_packets(*input, video, fps, stop);
    if (!pass) {
        return std::nullopt;
    }
    return extent_of_pass(*pass, fps, av_q2d(input->streams[video]->time_base));
}

}  // namespace tondoreel
