#pragma once

#include <cstddef>
#include <vector>

#include "core/color/rgb_color.h"

namespace cv {
class Mat;
}

namespace tondoreel {

// The thumbnails of one scan and, per wedge, which of them it pools. Each thumbnail is
// stored once however many wedges (or repeats within a wedge) list its frame.
class WedgePools {
public:
    explicit WedgePools(int num_wedges);

    // Stores an 8-bit, 3-channel RGB thumbnail once, in raster order, and lists it for every
    // entry of `wedges` (a wedge listed twice pools it twice).
    void add(const cv::Mat& rgb_thumbnail, const std::vector<int>& wedges);

    int num_wedges() const { return static_cast<int>(_wedge_thumbnails.size()); }
    std::size_t thumbnail_count() const { return _thumbnails.size(); }
    bool is_empty(int wedge) const;

    // The wedge's pool: its thumbnails joined in list order. A single thumbnail is handed out
    // where it is stored; several are joined into `buffer`, which the caller reuses from one
    // wedge to the next. The view is valid until `buffer` or this object changes.
    PixelView pool(int wedge, PixelArray& buffer) const;

private:
    std::vector<PixelArray> _thumbnails;
    std::vector<std::vector<std::size_t>> _wedge_thumbnails;
};

}  // namespace tondoreel
