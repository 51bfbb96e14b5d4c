#include "core/video/wedge_pools.h"

#include <algorithm>
#include <cstring>
#include <opencv2/core/mat.hpp>
#include <stdexcept>

namespace tondoreel {

namespace {

static_assert(sizeof(Pixel) == 3, "A pixel must be three packed bytes");

PixelArray to_pixels(const cv::Mat& rgb) {
    if (rgb.type() != CV_8UC3) {
        throw std::runtime_error("Frame thumbnail is not 8-bit RGB");
    }
    PixelArray pixels(rgb.total());
    const std::size_t row_bytes = static_cast<std::size_t>(rgb.cols) * sizeof(Pixel);
    for (int row = 0; row < rgb.rows; ++row) {
        std::memcpy(pixels.data() + static_cast<std::size_t>(row) * rgb.cols, rgb.ptr(row),
                    row_bytes);
    }
    return pixels;
}

}  // namespace

WedgePools::WedgePools(int num_wedges)
    : _wedge_thumbnails(static_cast<std::size_t>(std::max(num_wedges, 0))) {}

void WedgePools::add(const cv::Mat& rgb_thumbnail, const std::vector<int>& wedges) {
    const std::size_t index = _thumbnails.size();
    _thumbnails.push_back(to_pixels(rgb_thumbnail));
    for (int wedge : wedges) {
        _wedge_thumbnails.at(static_cast<std::size_t>(wedge)).push_back(index);
    }
}

bool WedgePools::is_empty(int wedge) const {
    return _wedge_thumbnails.at(static_cast<std::size_t>(wedge)).empty();
}

PixelView WedgePools::pool(int wedge, PixelArray& buffer) const {
    const auto& listed = _wedge_thumbnails.at(static_cast<std::size_t>(wedge));
    if (listed.size() == 1) {
        return _thumbnails[listed.front()];
    }
    buffer.clear();
    for (std::size_t index : listed) {
        const PixelArray& thumbnail = _thumbnails[index];
        buffer.insert(buffer.end(), thumbnail.begin(), thumbnail.end());
    }
    return buffer;
}

}  // namespace tondoreel
