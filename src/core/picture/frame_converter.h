#pragma once

#include <memory>

#include "core/picture/color_reading.h"
#include "core/picture/stream_color.h"

extern "C" {
struct AVFrame;
}

namespace cv {
class Mat;
}

namespace tondoreel {

// Turns one decoded picture into the 8-bit BGR image that the scan shrinks to its thumbnail.
// A converter may hand back a smaller image than the picture (never smaller than the
// thumbnail's side on either axis), so that the per-pixel colour work is done on few pixels.
class FrameConverter {
public:
    virtual ~FrameConverter() = default;
    // Throws std::runtime_error with a message naming the problem for a picture it cannot
    // convert (a pixel format it does not know, say).
    virtual void convert(const AVFrame& picture, cv::Mat& bgr) = 0;
};

// The converter of one reading for a stream of `color`, whose thumbnails are
// `thumbnail_side` pixels square.
std::unique_ptr<FrameConverter> make_frame_converter(ColorReading reading, const StreamColor& color,
                                                     int thumbnail_side);

// Each reading's own converter (frame_converter.cpp chooses among them).
std::unique_ptr<FrameConverter> make_plain_converter();
std::unique_ptr<FrameConverter> make_tone_map_converter(const StreamColor& color,
                                                        int thumbnail_side);
std::unique_ptr<FrameConverter> make_shown_color_converter(const StreamColor& color,
                                                           int thumbnail_side);

}  // namespace tondoreel
