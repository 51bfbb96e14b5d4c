#include "core/video/sampling_plan.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "core/video/frame_numbering.h"

namespace tondoreel {

namespace {

void check_inputs(double duration, double fps, std::int64_t total_frames, int num_wedges) {
    if (num_wedges < 1) {
        throw std::invalid_argument("The wedge count must be at least 1");
    }
    if (!(duration > 0) || !(fps > 0) || total_frames < 1) {
        throw std::invalid_argument(
            "A sampling plan needs a positive duration, frame rate "
            "and frame count");
    }
}

// One sample per whole second of wedge, at least 1 and at most 20; compared as a double
// first so that a huge (or infinite) wedge length is never converted.
int samples_per_wedge(double interval_duration) {
    if (interval_duration >= MAX_SAMPLES_PER_WEDGE) {
        return MAX_SAMPLES_PER_WEDGE;
    }
    return std::max(1, static_cast<int>(interval_duration));
}

// truncate(t x fps), lowered to the last frame when rounding carried it past the end.
std::int64_t frame_at(double sample_time, double fps, std::int64_t total_frames) {
    const double position = sample_time * fps;
    if (!std::isfinite(position)) {
        throw std::runtime_error("Video reports a frame rate too small for its frame count");
    }
    const std::int64_t last = total_frames - 1;
    // position >= 0 here; at or beyond 2^63 it is certainly past the last frame.
    if (position >= FRAME_NUMBER_LIMIT) {
        return last;
    }
    return std::min(static_cast<std::int64_t>(position), last);
}

// `begin` is where the planned stretch starts; adding 0 to the whole video's wedge times leaves
// every one of them as it is.
void plan_wedge(SamplingPlan& plan, int wedge, double begin, double fps,
                std::int64_t total_frames) {
    const double start = begin + static_cast<double>(wedge) * plan.interval_duration;
    const double end = begin + static_cast<double>(wedge + 1) * plan.interval_duration;
    const double step = (end - start) / plan.num_samples;
    auto& frames = plan.wedge_frame_map[static_cast<std::size_t>(wedge)];
    frames.reserve(static_cast<std::size_t>(plan.num_samples));
    for (int j = 0; j < plan.num_samples; ++j) {
        const double sample_time = (static_cast<double>(j) * step) + start;
        frames.push_back(frame_at(sample_time, fps, total_frames));
    }
}

// The plan of the `length` seconds from `begin` on.
SamplingPlan plan_stretch(double begin, double length, double fps, std::int64_t total_frames,
                          int num_wedges) {
    SamplingPlan plan;
    plan.interval_duration = length / num_wedges;
    plan.num_samples = samples_per_wedge(plan.interval_duration);
    plan.wedge_frame_map.resize(static_cast<std::size_t>(num_wedges));
    for (int wedge = 0; wedge < num_wedges; ++wedge) {
        plan_wedge(plan, wedge, begin, fps, total_frames);
    }

    // Every frame once, ascending: sort all entries, then drop neighbouring repeats.
    for (const auto& frames : plan.wedge_frame_map) {
        plan.frames_needed.insert(plan.frames_needed.end(), frames.begin(), frames.end());
    }
    std::sort(plan.frames_needed.begin(), plan.frames_needed.end());
    plan.frames_needed.erase(std::unique(plan.frames_needed.begin(), plan.frames_needed.end()),
                             plan.frames_needed.end());
    plan.total_frames_to_read = static_cast<std::int64_t>(plan.frames_needed.size());

    // Every listing once, sorted by frame; the sort is stable, so the wedges of one frame keep
    // the ascending order in which they were walked.
    std::vector<std::pair<std::int64_t, int>> listings;
    listings.reserve(static_cast<std::size_t>(num_wedges) *
                     static_cast<std::size_t>(plan.num_samples));
    for (int wedge = 0; wedge < num_wedges; ++wedge) {
        for (std::int64_t frame : plan.wedge_frame_map[static_cast<std::size_t>(wedge)]) {
            listings.emplace_back(frame, wedge);
        }
    }
    std::stable_sort(listings.begin(), listings.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    plan.frame_to_wedges.frames.reserve(listings.size());
    plan.frame_to_wedges.wedges.reserve(listings.size());
    for (const auto& [frame, wedge] : listings) {
        plan.frame_to_wedges.add(frame, wedge);
    }
    return plan;
}

}  // namespace

std::span<const int> FrameWedges::of(std::int64_t frame) const {
    const auto [first, last] = std::equal_range(frames.begin(), frames.end(), frame);
    return {wedges.data() + (first - frames.begin()), static_cast<std::size_t>(last - first)};
}

SamplingPlan build_sampling_plan(double duration, double fps, std::int64_t total_frames,
                                 int num_wedges) {
    check_inputs(duration, fps, total_frames, num_wedges);
    return plan_stretch(0.0, duration, fps, total_frames, num_wedges);
}

SamplingPlan build_sampling_plan(double duration, double fps, std::int64_t total_frames,
                                 int num_wedges, TimeSpan span) {
    check_inputs(duration, fps, total_frames, num_wedges);
    if (!(span.begin >= 0) || !(span.begin < span.end) || !(span.end <= duration)) {
        throw std::invalid_argument("A planned stretch must lie within the video");
    }
    return plan_stretch(span.begin, span.end - span.begin, fps, total_frames, num_wedges);
}

}  // namespace tondoreel
