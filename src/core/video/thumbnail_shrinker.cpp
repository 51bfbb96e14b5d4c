/*
 * Scales frames down to square RGB thumbnails, either directly or on one worker thread. A frame is
 * swapped in by start, shrunk by run outside the lock, and its thumbnail or exception is collected
 * by finish. The flag _working passes ownership of the images between the two threads, so start
 * and finish must alternate.
 */
#include "core/video/thumbnail_shrinker.h"

#include <opencv2/imgproc.hpp>
#include <system_error>
#include <utility>

namespace tondoreel {

void make_thumbnail(const cv::Mat& frame, int size, cv::Mat& resized, cv::Mat& rgb,
                    const std::optional<PictureCrop>& crop) {
    cv::resize(crop ? picture_of(frame, *crop) : frame, resized, cv::Size(size, size), 0, 0,
               cv::INTER_AREA);
    cv::cvtColor(resized, rgb, cv::COLOR_BGR2RGB);
}

bool can_shrink_elsewhere(const cv::Mat& frame, int size) {
    // A Mat wrapped around memory it did not allocate has a null u, and a count above 1 means
    // another Mat shares the pixels.
    const bool owned = frame.u != nullptr && frame.u->refcount == 1;
    return owned && frame.dims == 2 && frame.type() == CV_8UC3 && size >= 1 && size <= frame.rows &&
           size <= frame.cols;
}

ThumbnailShrinker::~ThumbnailShrinker() {
    if (!_thread.joinable()) {
        return;
    }
    {
        const std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _changed.notify_all();
    _thread.join();
}

bool ThumbnailShrinker::start(cv::Mat& frame) {
    if (!_thread.joinable()) {
        try {
            _thread = std::thread(&ThumbnailShrinker::run, this);
        } catch (const std::system_error&) {
            return false;
        }
    }
    {
        const std::lock_guard lock(_mutex);
        std::swap(_frame, frame);
        _working = true;
    }
    _changed.notify_all();
    return true;
}

const cv::Mat& ThumbnailShrinker::finish() {
    std::unique_lock lock(_mutex);
    _changed.wait(lock, [this] { return !_working; });
    if (_error) {
        // The exchange clears the stored error, so it is thrown once.
        std::rethrow_exception(std::exchange(_error, nullptr));
    }
    return _thumbnail;
}

void ThumbnailShrinker::run() {
    std::unique_lock lock(_mutex);
    for (;;) {
        _changed.wait(lock, [this] { return _working || _stopping; });
        // Testing _working rather than _stopping lets a frame already started be shrunk before the
        // thread ends.
        if (!_working) {
            return;
        }
        // The frame and the scratch images are ours alone until _working is cleared.
        lock.unlock();
        std::exception_ptr error;
        try {
            make_thumbnail(_frame, _size, _resized, _thumbnail, _crop);
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        _error = error;
        _working = false;
        _changed.notify_all();
    }
}

}  // namespace tondoreel
