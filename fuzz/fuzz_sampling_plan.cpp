// The sampling plan takes whatever a broken or hostile file reports: NaN, infinities, zero,
// negative and huge durations, frame rates and frame counts. It either refuses them with an
// exception or returns a plan whose every frame number lies inside the video.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "core/video/sampling_plan.h"

namespace {

template <typename T>
T take(const std::uint8_t*& data, std::size_t& size) {
    T value{};
    const std::size_t n = size < sizeof(T) ? size : sizeof(T);
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

void check(bool holds, const char* what) {
    if (!holds) {
        throw std::logic_error(what);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto duration = take<double>(data, size);
    const auto fps = take<double>(data, size);
    const auto total_frames = take<std::int64_t>(data, size);
    // The application asks for 1 to 3600 wedges; a little either side probes the guard.
    const int num_wedges = static_cast<int>(take<std::uint16_t>(data, size) % 4000) - 2;

    tondoreel::SamplingPlan plan;
    try {
        plan = tondoreel::build_sampling_plan(duration, fps, total_frames, num_wedges);
    } catch (const std::invalid_argument&) {
        return 0;
    } catch (const std::runtime_error&) {
        return 0;
    }
    check(plan.num_samples >= 1 && plan.num_samples <= 20, "samples per wedge out of range");
    check(plan.wedge_frame_map.size() == static_cast<std::size_t>(num_wedges), "wedge count");
    check(plan.total_frames_to_read == static_cast<std::int64_t>(plan.frames_needed.size()),
          "frame count");
    check(plan.total_frames_to_read <= static_cast<std::int64_t>(num_wedges) * 20,
          "reads bounded by the plan");
    for (std::size_t i = 0; i < plan.frames_needed.size(); ++i) {
        const std::int64_t frame = plan.frames_needed[i];
        check(frame >= 0 && frame < total_frames, "frame outside the video");
        check(i == 0 || plan.frames_needed[i - 1] < frame, "frames not strictly ascending");
    }
    return 0;
}
