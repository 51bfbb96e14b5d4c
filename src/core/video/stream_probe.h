#pragma once

#include <filesystem>
#include <optional>

#include "core/picture/stream_color.h"
#include "core/video/reading_stop.h"

extern "C" {
struct AVFrame;
struct AVStream;
}

namespace tondoreel {

// How the first video stream of `path` (the stream the reader decodes) says its pictures are
// meant to be shown: its colour tags, the bit depth of its pixel format, its Dolby Vision
// configuration record and its HDR metadata, read from the container and the stream headers
// without decoding a picture (what the reader's opening finds too, as its `stream_color`).
// Nothing when the file cannot be opened as a video or `stop` is requested. Opens the file
// under no process-wide lock; every call into the demuxer that may block asks `stop`.
std::optional<StreamColor> probe_stream_color(const std::filesystem::path& path,
                                              const ReadingStop& stop);

// The colour record of an opened stream, from its parameters and side data.
StreamColor stream_color_of(const AVStream& stream);

// Fills what the stream's tags left silent (unspecified) from its first decoded picture: the
// tags the picture carries, its bit depth and its HDR metadata.
void complete_from_picture(StreamColor& color, const AVFrame& picture);

}  // namespace tondoreel
