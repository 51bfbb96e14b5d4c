#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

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

// Reads every packet of the first video stream of `path` (the stream the decoder takes) in one
// pass, decoding none, and numbers them as a decoder running at `fps` would. Nothing when the
// file cannot be demuxed to its end (another backend's file, a demuxer that stops on an error,
// an fps that is not a positive number) or when `stop_requested` turns true: the caller then
// knows nothing more than before.
std::optional<StreamExtent> measure_stream_extent(const std::filesystem::path& path, double fps,
                                                  const std::function<bool()>& stop_requested);

// How an extraction measures a stream: real demuxing unless replaced (tests script their own).
using StreamMeasure = std::function<std::optional<StreamExtent>(
    const std::filesystem::path& path, double fps, const std::function<bool()>& stop_requested)>;

}  // namespace tondoreel
