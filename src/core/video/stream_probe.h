#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "core/picture/stream_color.h"

extern "C" {
struct AVFrame;
struct AVStream;
}

namespace tondoreel {

// How the first video stream of `path` (the stream both readers decode) says its pictures are
// meant to be shown: its colour tags, the bit depth of its pixel format, its Dolby Vision
// configuration record and its HDR metadata, read from the container and the stream headers
// without decoding a picture. Nothing when the file cannot be opened as a video or
// `stop_requested` turns true: a file that cannot be probed is no failure of its own, its
// reading is the plain one. Opens the file under no process-wide lock; every call into the
// demuxer that may block asks `stop_requested`.
std::optional<StreamColor> probe_stream_color(const std::filesystem::path& path,
                                              const std::function<bool()>& stop_requested);

// How an extraction probes a stream: real demuxing unless replaced (tests script their own).
using StreamProbe = std::function<std::optional<StreamColor>(
    const std::filesystem::path& path, const std::function<bool()>& stop_requested)>;

// The colour record of an opened stream, from its parameters and side data.
StreamColor stream_color_of(const AVStream& stream);

// Fills what the stream's tags left silent (unspecified) from its first decoded picture: the
// tags the picture carries, its bit depth and its HDR metadata.
void complete_from_picture(StreamColor& color, const AVFrame& picture);

}  // namespace tondoreel
