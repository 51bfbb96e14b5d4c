#pragma once

#include <functional>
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

// What the decoder knows of a picture beyond the picture itself: the size it decodes at, rows
// and columns past the picture's edge included (1920 x 1088 for a 1080p H.264 stream), and the
// size the stream declares. The default reading converts the whole decoded area and keeps the
// stream's size of it; the plain converter does the same, so that its pixels are the same.
struct PictureGeometry {
    int coded_width = 0;
    int coded_height = 0;
    int stream_width = 0;
    int stream_height = 0;
};

// Turns one decoded picture into the 8-bit BGR image that the scan shrinks to its thumbnail.
// A converter may hand back a smaller image than the picture (never smaller than the
// thumbnail's side on either axis), so that the per-pixel colour work is done on few pixels.
class FrameConverter {
public:
    virtual ~FrameConverter() = default;
    // Throws std::runtime_error with a message naming the problem for a picture it cannot
    // convert (a pixel format it does not know, say).
    virtual void convert(const AVFrame& picture, cv::Mat& bgr) = 0;
    // The same, told the decoder's geometry of the picture; the reader calls this one. A
    // converter that needs no more than the picture keeps this default.
    virtual void convert_decoded(const AVFrame& picture, const PictureGeometry& geometry,
                                 cv::Mat& bgr) {
        static_cast<void>(geometry);
        convert(picture, bgr);
    }
};

// The converter of one reading for a stream of `color`, whose thumbnails are
// `thumbnail_side` pixels square.
std::unique_ptr<FrameConverter> make_frame_converter(ColorReading reading, const StreamColor& color,
                                                     int thumbnail_side);

// How an extraction makes the converter of its reading: make_frame_converter unless replaced
// (tests make their own).
using FrameConverterFactory = std::function<std::unique_ptr<FrameConverter>(
    ColorReading reading, const StreamColor& color, int thumbnail_side)>;

// Each reading's own converter (frame_converter.cpp chooses among them).
std::unique_ptr<FrameConverter> make_plain_converter();
std::unique_ptr<FrameConverter> make_tone_map_converter(const StreamColor& color,
                                                        int thumbnail_side);
std::unique_ptr<FrameConverter> make_shown_color_converter(const StreamColor& color,
                                                           int thumbnail_side);

}  // namespace tondoreel
