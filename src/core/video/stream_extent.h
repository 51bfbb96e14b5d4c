#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "core/video/reading_stop.h"

extern "C" {
struct AVFormatContext;
}

namespace tondoreel {

// What the packets of a video's stream say about its length, read without decoding anything.
struct StreamExtent {
    // Packets of the video stream: no decoder delivers more frames than it is given packets.
    std::int64_t packets = 0;
    // No frame from this number on can be read, by any mix of reads, grabs and seeks: past the
    // last packet, allowing for frame numbers that a seek takes from timestamps (a stream with
    // gaps in its timestamps numbers its frames past its packet count), with a margin.
    std::int64_t first_unreachable = 0;
};

// Frames allowed past what the packets and their timestamps account for: decoders reorder a
// few frames, and seeks round their timestamps to a frame.
inline constexpr std::int64_t STREAM_EXTENT_MARGIN = 100;

// One pass over the packets of one stream, decoding none.
struct PacketPass {
    std::int64_t packets = 0;
    // The earliest timestamp seen (or the stream's start, when earlier), in the stream's ticks.
    std::optional<std::int64_t> earliest;
    // The latest end of a packet (its timestamp plus its duration), in the stream's ticks.
    std::optional<std::int64_t> latest_end;
    // The largest lead of a packet's timestamp over its index, in frames at `fps` counted from
    // tick zero (see extent_of_pass); only meaningful when `earliest` is known.
    double lead_from_zero = 0;
};

// Reads every packet of stream `stream` of the opened `input` from where it stands to the end,
// numbering them as a decoder running at `fps` would. Nothing when the demuxer stops short of
// the end of the file (it fails again and again) or `stop` is requested. The other streams'
// packets are read past and their discard settings left as they were.
std::optional<PacketPass> pass_over_packets(AVFormatContext& input, int stream, double fps,
                                            const ReadingStop& stop);

// The extent that a pass at `fps` found.
StreamExtent extent_of_pass(const PacketPass& pass, double fps, double seconds_per_tick);

// Reads every packet of the first video stream of `path` (the stream the reader decodes) in one
// pass of its own, and numbers them as a decoder running at `fps` would. Nothing when the file
// cannot be demuxed to its end (a demuxer that stops on an error, an fps that is not a positive
// number) or when `stop` is requested: the caller then knows nothing more than before.
std::optional<StreamExtent> measure_stream_extent(const std::filesystem::path& path, double fps,
                                                  const ReadingStop& stop);

// How an extraction measures a stream that its reader did not measure at its opening: real
// demuxing unless replaced (tests script their own).
using StreamMeasure = std::function<std::optional<StreamExtent>(
    const std::filesystem::path& path, double fps, const ReadingStop& stop)>;

}  // namespace tondoreel
