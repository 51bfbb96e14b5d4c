/*
 * Plays a scripted video without decoding: calls move a frame counter and log themselves in the
 * shared FakeVideo, whose script decides whether a read fails, stalls, comes back empty or yields
 * a flat image.
 */
#include "fake_frame_source.h"

#include <opencv2/core.hpp>

namespace tondoreel::testing {

namespace {
constexpr int FRAME_SIDE = 16;
}

bool FakeFrameSource::open(const std::filesystem::path& path) {
    if (_video->on_open_path) {
        _video->on_open_path(path);
    }
    // With successful_opens at 1, the second call fails; it still counts in opens, but not in
    // open_sources.
    if (_video->opens >= _video->successful_opens) {
        ++_video->opens;
        return false;
    }
    ++_video->opens;
    ++_video->open_sources;
    _open = true;
    if (_video->on_open) {
        _video->on_open();
    }
    return true;
}

bool FakeFrameSource::grab() {
    ++_video->grabs;
    ++_position;
    return true;
}

bool FakeFrameSource::seek(std::int64_t frame) {
    _video->seeks.push_back(frame);
    _position = frame;
    return true;
}

bool FakeFrameSource::read(cv::Mat& frame) {
    // Advances before the outcome is known, so after frame 40 fails the next read gets 41 without
    // a seek.
    const std::int64_t position = _position++;
    if (_video->on_read) {
        _video->on_read(position);
    }
    _video->reads.push_back(position);
    _stalled_at.reset();
    if (_video->stalling_frames.count(position) > 0) {
        // Only position() reports the stall; _position has already moved on.
        _stalled_at = position;
        frame.release();
        return false;
    }
    if (position >= _video->decodable_frames || _video->failing_frames.count(position) > 0) {
        frame.release();
        return false;
    }
    if (_video->empty_frames.count(position) > 0) {
        frame.release();
        return true;
    }
    const RgbColor c = _video->color_of(position);
    frame =
        cv::Mat(FRAME_SIDE, FRAME_SIDE, _video->type_of(position), cv::Scalar(c.b, c.g, c.r, 255));
    return true;
}

void FakeFrameSource::release() {
    // Keeps a repeated release from lowering open_sources twice.
    if (_open) {
        _open = false;
        --_video->open_sources;
    }
}

}  // namespace tondoreel::testing
