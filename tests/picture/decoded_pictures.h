#pragma once

#include <filesystem>
#include <memory>
#include <vector>

extern "C" {
struct AVFrame;
}

namespace tondoreel::testing {

struct FrameFree {
    void operator()(AVFrame* frame) const;
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

// A picture of `width` × `height` in `format` (an AVPixelFormat), its buffers allocated.
FramePtr make_picture(int format, int width, int height);

// The first `count` decoded pictures of the video at `path`, straight from libavcodec, so that
// the converters can be tried on what real encoders and decoders make. Throws
// std::runtime_error when the file cannot be decoded.
std::vector<FramePtr> decode_pictures(const std::filesystem::path& path, int count);

}  // namespace tondoreel::testing
