/*
 * Keeps the pixels of all thumbnails in one flat array and, per wedge, a list of the thumbnails it
 * uses. `add` appends a thumbnail's pixels, closes it with a new end offset in `_starts` and puts
 * its index on the lists of its wedges; `pool` later turns such a list back into pixels. Views can
 * point straight into the array, so one taken before an `add` or `reserve` must not be used
 * afterwards.
 */
#include "core/video/wedge_pools.h"

#include <algorithm>
#include <cstring>
#include <opencv2/core/mat.hpp>
#include <stdexcept>

namespace tondoreel {

namespace {

static_assert(sizeof(Pixel) == 3, "A pixel must be three packed bytes");

// Appends the pixels of an 8-bit RGB image to `pixels`, row by row.
void append_pixels(const cv::Mat& rgb, PixelArray& pixels) {
    if (rgb.type() != CV_8UC3) {
        throw std::runtime_error("Frame thumbnail is not 8-bit RGB");
    }
    const std::size_t at = pixels.size();
    pixels.resize(at + rgb.total());
    const std::size_t row_bytes = static_cast<std::size_t>(rgb.cols) * sizeof(Pixel);
    // Rows are found through `ptr`, since a cv::Mat may have gaps between its rows while `pixels`
    // has none.
    for (int row = 0; row < rgb.rows; ++row) {
        std::memcpy(pixels.data() + at + static_cast<std::size_t>(row) * rgb.cols, rgb.ptr(row),
                    row_bytes);
    }
}

}  // namespace

WedgePools::WedgePools(int num_wedges)
    : _wedge_thumbnails(static_cast<std::size_t>(std::max(num_wedges, 0))) {}

void WedgePools::reserve(std::size_t thumbnails, std::size_t pixels_each) {
    _pixels.reserve(_pixels.size() + thumbnails * pixels_each);
    _starts.reserve(_starts.size() + thumbnails);
}

void WedgePools::add(const cv::Mat& rgb_thumbnail, std::span<const int> wedges) {
    // Every wedge number is checked before anything is stored, so a bad one throws with the pools
    // unchanged.
    for (int wedge : wedges) {
        if (wedge < 0 || static_cast<std::size_t>(wedge) >= _wedge_thumbnails.size()) {
            throw std::out_of_range("No such wedge");
        }
    }
    // Taken before `_starts` grows: the count so far is the new thumbnail's index.
    const std::size_t index = thumbnail_count();
    append_pixels(rgb_thumbnail, _pixels);
    _starts.push_back(_pixels.size());
    for (int wedge : wedges) {
        _wedge_thumbnails[static_cast<std::size_t>(wedge)].push_back(index);
    }
}

PixelView WedgePools::thumbnail(std::size_t index) const {
    // `_starts` has one entry more than there are thumbnails, so `index + 1` exists for the last
    // one too. Two thumbnails of 256 pixels give 0, 256, 512, and thumbnail 1 covers pixels 256 to
    // 511.
    return PixelView(_pixels.data() + _starts[index], _starts[index + 1] - _starts[index]);
}

bool WedgePools::is_empty(int wedge) const {
    return _wedge_thumbnails.at(static_cast<std::size_t>(wedge)).empty();
}

PixelView WedgePools::pool(int wedge, PixelArray& buffer) const {
    const auto& listed = _wedge_thumbnails.at(static_cast<std::size_t>(wedge));
    if (listed.size() == 1) {
        return thumbnail(listed.front());
    }
    // Clearing drops the previous wedge's pixels but keeps the capacity for reuse. A wedge with no
    // thumbnails ends up with an empty view.
    buffer.clear();
    for (std::size_t index : listed) {
        const PixelView pixels = thumbnail(index);
        buffer.insert(buffer.end(), pixels.begin(), pixels.end());
    }
    return buffer;
}

}  // namespace tondoreel
