#include "core/color/pixel_filters.h"

namespace tondoreel {

namespace {

// Brightness compared with a whole number t is the channel sum compared with 3 * t, which keeps
// the test in exact integer arithmetic.
int channel_sum(const Pixel& p) {
    return int(p[0]) + int(p[1]) + int(p[2]);
}

template <typename Keep>
PixelArray keep_or_all(PixelView pixels, Keep keep) {
    PixelArray kept(pixels.size());
    std::size_t count = 0;
    for (const Pixel& p : pixels) {
        kept[count] = p;
        count += keep(channel_sum(p)) ? 1 : 0;  // branch-free: the test is unpredictable
    }
    if (count < MIN_FILTERED_PIXELS) {
        return PixelArray(pixels.begin(), pixels.end());
    }
    kept.resize(count);
    return kept;
}

}  // namespace

PixelArray filter_dark_pixels(PixelView pixels, int threshold) {
    const int min_sum = 3 * threshold;
    return keep_or_all(pixels, [min_sum](int sum) { return sum > min_sum; });
}

PixelArray filter_extreme_pixels(PixelView pixels, int low, int high) {
    const int low_sum = 3 * low;
    const int high_sum = 3 * high;
    return keep_or_all(pixels,
                       [low_sum, high_sum](int sum) { return sum > low_sum && sum < high_sum; });
}

PixelView dark_filtered_if(bool enabled, PixelView pixels, int threshold, PixelArray& kept) {
    if (!enabled) {
        return pixels;
    }
    kept = filter_dark_pixels(pixels, threshold);
    return kept;
}

}  // namespace tondoreel
