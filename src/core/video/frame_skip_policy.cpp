#include "core/video/frame_skip_policy.h"

#include <algorithm>

namespace tondoreel {

namespace {

void insert_sorted(std::vector<std::int64_t>& sorted, std::int64_t value) {
    sorted.insert(std::upper_bound(sorted.begin(), sorted.end(), value), value);
}

// More frames under way than any decoder holds: something is not being delivered.
constexpr std::size_t MAX_UNDER_WAY = 256;

}  // namespace

void FrameSkipPolicy::plan(std::span<const std::int64_t> frames) {
    _wanted.assign(frames.begin(), frames.end());
    std::sort(_wanted.begin(), _wanted.end());
}

void FrameSkipPolicy::restart(std::int64_t caller_next) {
    _caller_next = caller_next;
    _calibrated = false;
    _next_index = 0;
    _under_way.clear();
    _left_out.clear();
}

void FrameSkipPolicy::give_up() {
    _given_up = true;
    _under_way.clear();
}

std::size_t FrameSkipPolicy::_count(const std::vector<std::int64_t>& sorted, std::int64_t value) {
    const auto [first, last] = std::equal_range(sorted.begin(), sorted.end(), value);
    return static_cast<std::size_t>(last - first);
}

bool FrameSkipPolicy::_wanted_near(std::int64_t caller_frame) const {
    if (caller_frame - MARGIN <= _protected && _protected <= caller_frame + MARGIN) {
        return true;
    }
    const auto next = std::lower_bound(_wanted.begin(), _wanted.end(), caller_frame - MARGIN);
    return next != _wanted.end() && *next <= caller_frame + MARGIN;
}

// Every index from the next one delivered up to `index` (excluded) is under way or left out,
// exactly once, and `index` itself is neither: the frame of `index` is delivered after exactly
// the frames between, so it gets the caller's number its index says.
bool FrameSkipPolicy::_all_under_way_before(std::int64_t index) const {
    for (std::int64_t k = _next_index; k < index; ++k) {
        if (_count(_under_way, k) + _count(_left_out, k) != 1) {
            return false;
        }
    }
    return _count(_under_way, index) + _count(_left_out, index) == 0;
}

bool FrameSkipPolicy::leave_out(std::int64_t index) {
    if (_given_up || _wanted.empty() || !_calibrated || _regular < WARM_UP) {
        return false;
    }
    if (index < _next_index || index - _next_index >= WINDOW) {
        return false;
    }
    const std::int64_t caller_frame = _caller_next + (index - _next_index);
    if (_wanted_near(caller_frame) || !_all_under_way_before(index)) {
        return false;
    }
    insert_sorted(_left_out, index);
    return true;
}

void FrameSkipPolicy::sent(std::optional<std::int64_t> index) {
    if (_given_up) {
        return;
    }
    if (!index) {
        give_up();  // no timestamp: no telling where its picture falls
        return;
    }
    // Due before a frame already delivered: a leading picture the decoder will not show after
    // this start. Should it show it after all, the delivery finds it unaccounted for.
    if (_calibrated && *index < _next_index) {
        return;
    }
    if (_count(_under_way, *index) + _count(_left_out, *index) != 0) {
        give_up();  // a repeated timestamp: frames left out may not fall where they seemed to
        return;
    }
    insert_sorted(_under_way, *index);
    if (_under_way.size() > MAX_UNDER_WAY) {
        give_up();
    }
}

void FrameSkipPolicy::deliver_left_out() {
    if (_left_out.empty()) {
        return;
    }
    const std::int64_t index = _left_out.front();
    _left_out.erase(_left_out.begin());
    ++_caller_next;
    if (_given_up) {
        return;
    }
    if (index != _next_index) {
        give_up();
        return;
    }
    ++_next_index;
    ++_regular;
}

void FrameSkipPolicy::deliver_picture(std::optional<std::int64_t> index) {
    ++_caller_next;
    if (_given_up) {
        return;
    }
    const auto found =
        index ? std::lower_bound(_under_way.begin(), _under_way.end(), *index) : _under_way.end();
    if (found == _under_way.end() || *found != *index) {
        give_up();  // no timestamp, or no packet of it under way
        return;
    }
    _under_way.erase(found);
    if (!_calibrated) {
        // What was sent before and is due earlier the decoder does not show after this start
        // (pictures that lead a keyframe and lack their references).
        _under_way.erase(_under_way.begin(),
                         std::lower_bound(_under_way.begin(), _under_way.end(), *index));
        _calibrated = true;
        _next_index = *index + 1;
        ++_regular;
        return;
    }
    if (*index != _next_index || (!_under_way.empty() && _under_way.front() < *index)) {
        give_up();
        return;
    }
    ++_next_index;
    ++_regular;
}

}  // namespace tondoreel
