/*
 * Applies a crop to a frame of matching size, and converts its rectangle to a video's own size.
 */
#include "core/video/picture_crop.h"

#include <cmath>

namespace tondoreel {

cv::Mat picture_of(const cv::Mat& frame, const PictureCrop& crop) {
    if (frame.cols != crop.frame.width || frame.rows != crop.frame.height) {
        return frame;
    }
    return frame(crop.picture);
}

VideoRect in_video_pixels(const PictureCrop& crop, int width, int height) {
    const cv::Rect& r = crop.picture;
    // Non-positive sizes return the rectangle unscaled, before they can become a zero divisor or
    // scale.
    if (crop.frame == cv::Size(width, height) || width <= 0 || height <= 0 ||
        crop.frame.width <= 0 || crop.frame.height <= 0) {
        return {r.x, r.y, r.width, r.height};
    }
    const double sx = static_cast<double>(width) / crop.frame.width;
    const double sy = static_cast<double>(height) / crop.frame.height;
    // Edges are rounded outwards: x 3, width 5 at scale 2.5 spans 7.5 to 20, so left is 7 and the
    // width 13.
    const int left = static_cast<int>(std::floor(r.x * sx));
    const int top = static_cast<int>(std::floor(r.y * sy));
    const int right = static_cast<int>(std::ceil((r.x + r.width) * sx));
    const int bottom = static_cast<int>(std::ceil((r.y + r.height) * sy));
    return {left, top, right - left, bottom - top};
}

}  // namespace tondoreel
