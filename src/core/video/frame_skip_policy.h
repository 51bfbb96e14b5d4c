#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tondoreel {

// Frames no read needs and no other frame is predicted from are best never decoded. This is
// the bookkeeping that decides which of them a reader leaves out, and that puts each one left
// out back in its place among the pictures the decoder delivers, so that every call still
// advances over exactly one frame and the frames read are the ones a full decode gives.
//
// Two numberings meet here. A frame's index is its timestamp in frames (the reader converts);
// the caller's number is what the caller calls it: counted from 0 at the opening, and from the
// frame it asked for after a seek, one more for every frame delivered. The policy follows the
// caller's number of the next frame delivered, and leaves a frame out only when it can tell
// which number it will have:
// - since the decoder last started, the indices delivered have run on by one, the frames
//   between the last one delivered and the candidate are all under way, each once, and the
//   candidate is no other frame's index;
// - at least WARM_UP frames have been delivered that way in this file, and one since the
//   decoder started;
// - no frame the caller will read (nor the one it sought) lies within MARGIN of it.
// Anything irregular — a picture or packet without a timestamp, a jump, a repeat, a frame
// under way that never came — gives up: nothing more is left out of the file, and the frames
// already left out are delivered where they were due.
class FrameSkipPolicy {
public:
    // Frames delivered in order before anything is left out in a file.
    static constexpr std::int64_t WARM_UP = 16;
    // Frames this close to one read are decoded.
    static constexpr std::int64_t MARGIN = 1;
    // The farthest ahead of the next frame delivered that a frame is left out.
    static constexpr std::int64_t WINDOW = 32;

    // The frames the caller will read, ascending, in its numbering. Until a plan with frames is
    // given, nothing is left out.
    void plan(std::span<const std::int64_t> frames);

    // The decoder starts afresh (the file just opened, or flushed for a seek) and the next frame
    // delivered is the caller's `caller_next`: what was under way or left out is forgotten.
    void restart(std::int64_t caller_next);
    // The caller's number of the next frame delivered, once the reader knows it better.
    void set_caller_next(std::int64_t caller_next) { _caller_next = caller_next; }
    std::int64_t caller_next() const { return _caller_next; }
    // A frame the caller will read although the plan does not list it (the frame it seeks to).
    void protect(std::int64_t caller_frame) { _protected = caller_frame; }
    // Nothing more is left out of this file.
    void give_up();
    bool given_up() const { return _given_up; }
    // Whether anything may still be left out: a plan with frames, not given up.
    bool planned() const { return !_wanted.empty() && !_given_up; }

    // Asked for each packet the bitstream calls non-reference, with its timestamp's index:
    // whether to leave it out. A frame left out is remembered to be delivered in its place.
    bool leave_out(std::int64_t index);
    // A packet went to the decoder, with its timestamp's index if it has one.
    void sent(std::optional<std::int64_t> index);

    bool has_left_out() const { return !_left_out.empty(); }
    // Whether a frame left out is due before the decoder's next picture, of index
    // `picture_index`.
    bool left_out_before(std::int64_t picture_index) const {
        return !_left_out.empty() && _left_out.front() < picture_index;
    }
    // Delivers the earliest frame left out.
    void deliver_left_out();
    // Delivers the decoder's picture, with its timestamp's index if it has one.
    void deliver_picture(std::optional<std::int64_t> index);

private:
    bool _wanted_near(std::int64_t caller_frame) const;
    bool _all_under_way_before(std::int64_t index) const;
    static std::size_t _count(const std::vector<std::int64_t>& sorted, std::int64_t value);

    std::vector<std::int64_t> _wanted;
    std::int64_t _protected = -1;
    bool _given_up = false;
    std::int64_t _regular = 0;  // frames delivered in order in this file

    std::int64_t _caller_next = 0;
    bool _calibrated = false;              // a picture delivered since the decoder started
    std::int64_t _next_index = 0;          // the index the next frame delivered must have
    std::vector<std::int64_t> _under_way;  // sent, not yet delivered; ascending
    std::vector<std::int64_t> _left_out;   // left out, not yet delivered; ascending
};

}  // namespace tondoreel
