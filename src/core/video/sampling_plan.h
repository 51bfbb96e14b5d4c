#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/video/time_range.h"

namespace tondoreel {

// Every listing of a frame by a wedge, as two columns sorted by frame and, within a frame, by
// wedge: a long plan holds two numbers per listing and nothing else.
struct FrameWedges {
    std::vector<std::int64_t> frames;  // one entry per listing, ascending
    std::vector<int> wedges;           // the wedge of each listing

    // Appends one listing; frames must come in ascending order, wedges ascending within one.
    void add(std::int64_t frame, int wedge) {
        frames.push_back(frame);
        wedges.push_back(wedge);
    }
    // The wedges that list `frame`, ascending, as often as each lists it; empty for a frame no
    // wedge lists.
    std::span<const int> of(std::int64_t frame) const;

    bool operator==(const FrameWedges&) const = default;
};

// Which frames feed which wedge, and the one ascending list of frames a scan reads.
// Wedge i covers [i, i + 1) x interval_duration; every wedge gets num_samples samples.
struct SamplingPlan {
    double interval_duration = 0.0;
    int num_samples = 0;  // 1 to 20
    // Indexed by wedge: its sample frames in sample order, repeats kept.
    std::vector<std::vector<std::int64_t>> wedge_frame_map;
    // Every frame of wedge_frame_map once, ascending.
    std::vector<std::int64_t> frames_needed;
    std::int64_t total_frames_to_read = 0;
    // For each needed frame: the wedges listing it, ascending, as often as each lists it.
    FrameWedges frame_to_wedges;
};

// The most samples one wedge gets, however long the video.
inline constexpr int MAX_SAMPLES_PER_WEDGE = 20;

// Builds the plan for a video of `duration` seconds, `fps` frames per second and
// `total_frames` frames, cut into `num_wedges` wedges. Expects duration > 0, fps > 0 and
// total_frames >= 1, as every metadata record has; throws std::invalid_argument when they do
// not hold or num_wedges < 1, and std::runtime_error when the frame rate is so small against
// the frame count that sample positions are no longer finite numbers.
SamplingPlan build_sampling_plan(double duration, double fps, std::int64_t total_frames,
                                 int num_wedges);

// The same plan over the stretch `span` of the video alone: the wedges cut span.end -
// span.begin, wedge i covering span.begin + [i, i + 1) x interval_duration, and the samples per
// wedge follow from that length. Over the whole video (0 to duration) it is the plan above,
// exactly. Throws std::invalid_argument as above, and when the span does not lie within the
// video (0 <= begin < end <= duration).
SamplingPlan build_sampling_plan(double duration, double fps, std::int64_t total_frames,
                                 int num_wedges, TimeSpan span);

}  // namespace tondoreel
