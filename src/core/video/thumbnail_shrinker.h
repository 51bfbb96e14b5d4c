#pragma once

#include <condition_variable>
#include <exception>
#include <mutex>
#include <opencv2/core/mat.hpp>
#include <optional>
#include <thread>

#include "core/video/picture_crop.h"

namespace tondoreel {

// Area averaging to a `size` x `size` square (the aspect ratio is dropped), then RGB order.
// The scratch images are reused from frame to frame. With a `crop`, of the picture inside the
// video's bars alone (picture_of).
void make_thumbnail(const cv::Mat& frame, int size, cv::Mat& resized, cv::Mat& rgb,
                    const std::optional<PictureCrop>& crop = std::nullopt);

// True when `frame` may be shrunk on another thread while the decoder goes on: an 8-bit BGR
// image whose pixels it alone holds (so the next decode cannot overwrite them), no smaller than
// the thumbnail. Shrinking such a frame cannot fail short of running out of memory; any other
// frame is shrunk where it was read, so that its failure comes at the very point it always did.
bool can_shrink_elsewhere(const cv::Mat& frame, int size);

// Shrinks one frame at a time on a thread of its own, so that decoding the next frame overlaps
// shrinking this one. The thread starts with the first frame and is stopped and joined by the
// destructor, however the scan ends.
class ThumbnailShrinker {
public:
    explicit ThumbnailShrinker(int size, std::optional<PictureCrop> crop = std::nullopt)
        : _size(size), _crop(crop) {}
    ~ThumbnailShrinker();
    ThumbnailShrinker(const ThumbnailShrinker&) = delete;
    ThumbnailShrinker& operator=(const ThumbnailShrinker&) = delete;

    // Takes `frame` over and starts shrinking it; `frame` gets back a buffer that nobody else
    // uses, free to decode into. The previous frame must have been finished first. Returns
    // false, leaving `frame` untouched, when no thread can be started.
    bool start(cv::Mat& frame);

    // Waits for the frame given to `start` and returns its RGB thumbnail, valid until the next
    // `start`. Throws what shrinking it threw.
    const cv::Mat& finish();

private:
    void run();

    const int _size;
    const std::optional<PictureCrop> _crop;
    std::mutex _mutex;
    std::condition_variable _changed;
    bool _working = false;   // a frame was started and its thumbnail is not ready yet
    bool _stopping = false;  // the destructor is waiting for the thread to end
    cv::Mat _frame;
    cv::Mat _resized;
    cv::Mat _thumbnail;
    std::exception_ptr _error;
    std::thread _thread;
};

}  // namespace tondoreel
