#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "core/color/rgb_color.h"

namespace cv {
class Mat;
}

namespace tondoreel {

// The thumbnails of one scan and, per wedge, which of them it pools. Each thumbnail is
// stored once however many wedges (or repeats within a wedge) list its frame, and all of them
// in one buffer, so that a long scan holds little beyond their pixels.
class WedgePools {
public:
    explicit WedgePools(int num_wedges);

    // Sets aside room for `thumbnails` thumbnails of `pixels_each` pixels at once, so that the
    // buffer never grows by copying itself (which would hold it twice for a moment). Room that
    // stays unused is never touched.
    void reserve(std::size_t thumbnails, std::size_t pixels_each);

    // Stores an 8-bit, 3-channel RGB thumbnail once, in raster order, and lists it for every
    // entry of `wedges` (a wedge listed twice pools it twice).
    void add(const cv::Mat& rgb_thumbnail, std::span<const int> wedges);

    int num_wedges() const { return static_cast<int>(_wedge_thumbnails.size()); }
    std::size_t thumbnail_count() const { return _starts.size() - 1; }
    bool is_empty(int wedge) const;

    // The wedge's pool: its thumbnails joined in list order. A single thumbnail is handed out
    // where it is stored; several are joined into `buffer`, which the caller reuses from one
    // wedge to the next. The view is valid until `buffer` or this object changes.
    PixelView pool(int wedge, PixelArray& buffer) const;

private:
    PixelView thumbnail(std::size_t index) const;

    PixelArray _pixels;                      // every thumbnail, one after the other
    std::vector<std::size_t> _starts = {0};  // where each thumbnail begins, and the end
    std::vector<std::vector<std::size_t>> _wedge_thumbnails;
};

}  // namespace tondoreel
