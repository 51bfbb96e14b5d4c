#pragma once

#include <opencv2/core/mat.hpp>
#include <optional>
#include <span>
#include <vector>

namespace tondoreel {

// A pixel is dark when none of its channels is above this level: the black of bars stays far
// below it after lossy coding, limited-range black (16) read as full range included.
inline constexpr int BAR_DARK_LEVEL = 32;
// A row or column is near-black in a frame when at least this share of its pixels is dark, in
// percent: compression noise and a stray bright pixel leave a bar a bar.
inline constexpr int BAR_DARK_SHARE_PERCENT = 98;
// Black edges thinner than this share of the frame's side, in percent, are left alone: an
// encoder's padding or the blanking of an old capture is no bar, and cropping it would change
// the palette of a video that has none.
inline constexpr int MIN_BAR_PERCENT = 1;

// Looks for the bars one frame at a time, so that no frame is kept: what find_picture does
// with all of them at once.
class BarFinder {
public:
    // Frames of another size or type than the first one added are passed over.
    void add(const cv::Mat& frame);
    // As find_picture: nothing while no frame was taken.
    std::optional<cv::Rect> picture() const;
    // The size of the frames taken (that of the first one).
    cv::Size frame_size() const { return _size; }

private:
    cv::Size _size;
    bool _started = false;
    std::vector<bool> _lit_rows;  // lit in some frame
    std::vector<bool> _lit_columns;
};

// The picture inside the black bars of `frames` (8-bit BGR, several frames of one video spread
// over its length): letterbox bars above and below, pillarbox bars left and right, or both. A
// row or column belongs to a bar only when it is near-black in every frame and every row (or
// column) between it and the frame's edge is too, so a dark scene, which some other frame shows
// lit, is never cropped away. Frames of another size or type than the first are not looked at.
// The whole frame when there are no bars, or when every frame is black throughout; nothing when
// there is no frame to look at.
std::optional<cv::Rect> find_picture(std::span<const cv::Mat> frames);

}  // namespace tondoreel
