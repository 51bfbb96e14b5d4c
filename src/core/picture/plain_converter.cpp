extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <opencv2/core/mat.hpp>

#include "core/picture/frame_converter.h"

namespace tondoreel {

namespace {

struct ScalerFreer {
    void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};

struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

// The decoder's picture as OpenCV 4.6's FFmpeg backend converts it, step for step, so that the
// pixels are the same to the bit: one scaler made at the first picture, from the decoded area
// to BGR of the same size with bicubic filtering and swscale's default (BT.601, limited range)
// coefficients, into a buffer aligned as the backend aligns it; the stream's size of it kept.
// Like the backend, the scaler is made again only when the stream's size changes, which it
// never does once the stream is open.
class PlainConverter final : public FrameConverter {
public:
    void convert(const AVFrame& picture, cv::Mat& bgr) override {
        convert_decoded(picture,
                        {.coded_width = picture.width,
                         .coded_height = picture.height,
                         .stream_width = picture.width,
                         .stream_height = picture.height},
                        bgr);
    }

    void convert_decoded(const AVFrame& picture, const PictureGeometry& geometry,
                         cv::Mat& bgr) override {
        if (!_scaler || _width != geometry.stream_width || _height != geometry.stream_height) {
            if (!make_scaler(picture, geometry)) {
                return;  // the backend leaves the last image in place
            }
        }
        const int rows = geometry.coded_height;
        sws_scale(_scaler.get(), picture.data, picture.linesize, 0, rows, _bgr->data,
                  _bgr->linesize);
        // Never more than the buffer holds, however odd the stream's declared size.
        const int width = std::min(_width, _bgr->width);
        const int height = std::min(_height, _bgr->height);
        const cv::Mat view(height, width, CV_8UC3, _bgr->data[0],
                           static_cast<std::size_t>(_bgr->linesize[0]));
        view.copyTo(bgr);
    }

private:
    bool make_scaler(const AVFrame& picture, const PictureGeometry& geometry) {
        const int width = geometry.coded_width;
        const int height = geometry.coded_height;
        SwsContext* scaler = sws_getCachedContext(
            _scaler.release(), width, height, static_cast<AVPixelFormat>(picture.format), width,
            height, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr);
        _scaler.reset(scaler);
        if (!_scaler) {
            return false;
        }
        if (!_bgr) {
            _bgr.reset(av_frame_alloc());
        }
        av_frame_unref(_bgr.get());
        _bgr->format = AV_PIX_FMT_BGR24;
        _bgr->width = width;
        _bgr->height = height;
        if (av_frame_get_buffer(_bgr.get(), 32) != 0) {
            _scaler.reset();
            return false;
        }
        _width = geometry.stream_width;
        _height = geometry.stream_height;
        return true;
    }

    std::unique_ptr<SwsContext, ScalerFreer> _scaler;
    std::unique_ptr<AVFrame, FrameFreer> _bgr;
    int _width = 0;
    int _height = 0;
};

}  // namespace

std::unique_ptr<FrameConverter> make_plain_converter() {
    return std::make_unique<PlainConverter>();
}

}  // namespace tondoreel
