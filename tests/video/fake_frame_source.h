#pragma once

#include <opencv2/core/hal/interface.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "core/color/rgb_color.h"
#include "core/video/frame_source.h"
#include "core/video/stream_extent.h"

namespace tondoreel::testing {

// A scripted video and the record of what was done to it, shared by every source opened on
// it so that a test can read the record after the processor has dropped its sources.
struct FakeVideo {
    // Script.
    int successful_opens = std::numeric_limits<int>::max();  // later openings fail
    double fps = 24.0;
    double frame_count = 120.0;
    double width = 64.0;
    double height = 48.0;
    std::int64_t decodable_frames = std::numeric_limits<std::int64_t>::max();
    std::set<std::int64_t> failing_frames;  // read reports failure
    // Read reports failure and the decoder's position stays at the frame, as in a damaged
    // stretch that it cannot decode past; the frames after it read again.
    std::set<std::int64_t> stalling_frames;
    std::set<std::int64_t> empty_frames;  // read reports success but delivers no image
    std::function<RgbColor(std::int64_t frame)> color_of = [](std::int64_t frame) {
        return RgbColor{static_cast<std::uint8_t>(40 + frame % 200), 120, 200};
    };
    // The OpenCV type of each delivered frame, filled with the channels of color_of in BGR(A)
    // order: 8-bit BGR unless told otherwise (CV_8UC4 gives BGRA frames, CV_8UC1 grey ones,
    // CV_8UC2 frames that no colour conversion accepts).
    std::function<int(std::int64_t frame)> type_of = [](std::int64_t) { return CV_8UC3; };
    std::function<void()> on_open;  // after each opening
    // Before each opening, with the path opened.
    std::function<void(const std::filesystem::path&)> on_open_path;
    std::function<void(std::int64_t frame)> on_read;  // before each read

    // Record.
    int opens = 0;
    int open_sources = 0;  // opened and not yet released
    std::int64_t grabs = 0;
    std::vector<std::int64_t> seeks;
    std::vector<std::int64_t> reads;          // the position of every read attempt
    std::vector<std::int64_t> planned_reads;  // as the last plan_reads told them
    std::size_t reads_before_plan = 0;        // read attempts before plan_reads was called
    int measures = 0;                         // passes over the stream's packets
};

class FakeFrameSource final : public FrameSource {
public:
    explicit FakeFrameSource(std::shared_ptr<FakeVideo> video) : _video(std::move(video)) {}

    bool open(const std::filesystem::path& path) override;
    double fps() override { return _video->fps; }
    double frame_count() override { return _video->frame_count; }
    double frame_width() override { return _video->width; }
    double frame_height() override { return _video->height; }
    void plan_reads(std::span<const std::int64_t> frames) override {
        _video->planned_reads.assign(frames.begin(), frames.end());
        _video->reads_before_plan = _video->reads.size();
    }
    bool grab() override;
    bool seek(std::int64_t frame) override;
    bool read(cv::Mat& frame) override;
    // Like a decoder's count, it never passes the last decodable frame.
    std::int64_t position() override {
        return _stalled_at ? *_stalled_at : std::min(_position, _video->decodable_frames);
    }
    void release() override;

private:
    std::shared_ptr<FakeVideo> _video;
    bool _open = false;
    std::int64_t _position = 0;
    std::optional<std::int64_t> _stalled_at;  // the failed read of a stalling frame
};

inline FrameSourceFactory fake_factory(std::shared_ptr<FakeVideo> video) {
    return [video](const ReadingStop&) { return std::make_unique<FakeFrameSource>(video); };
}

// Counts the scripted stream's packets as a demuxer would: one per decodable frame, or per
// claimed frame when every frame decodes; frames past them are unreachable.
inline StreamMeasure fake_measure(std::shared_ptr<FakeVideo> video) {
    return [video](const std::filesystem::path&, double, const ReadingStop&) {
        ++video->measures;
        const std::int64_t packets =
            std::min(video->decodable_frames, static_cast<std::int64_t>(video->frame_count));
        return std::optional<StreamExtent>(
            StreamExtent{.packets = packets, .first_unreachable = packets});
    };
}

}  // namespace tondoreel::testing
