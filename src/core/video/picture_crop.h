#pragma once

#include <opencv2/core/mat.hpp>

namespace tondoreel {

// A rectangle in a video's own pixels (x, y of its top left corner), as reports give it.
struct VideoRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const VideoRect&) const = default;
};

// The part of a video's frames that is picture, inside its black bars, in the pixels of the
// frames as the scan receives them.
struct PictureCrop {
    cv::Size frame;    // the size of the frames it was found in
    cv::Rect picture;  // within `frame`

    bool whole_frame() const { return picture == cv::Rect(cv::Point(), frame); }
};

// The part of `frame` that a thumbnail is made from: the crop's picture (a view, no copy) when
// the frame has the size the crop was found in, the whole frame otherwise (a video whose
// frames change size is never cropped into what it no longer shows).
cv::Mat picture_of(const cv::Mat& frame, const PictureCrop& crop);

// The crop in the pixels of a video `width` x `height`: the same rectangle when its frames came
// at that size, else scaled to it (a reading that hands the scan pictures shrunk already),
// widened to whole pixels.
VideoRect in_video_pixels(const PictureCrop& crop, int width, int height);

}  // namespace tondoreel
