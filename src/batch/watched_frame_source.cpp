/*
 * Wraps the frame sources of a factory so that most calls into them, once they return, beat a
 * shared ReadingWatch. watched_sources() gives back a factory that makes the inner source first
 * and then hands it to a WatchedFrameSource, which owns it and forwards each call. The beat
 * follows the inner call, so a call that never returns leaves the watch without one.
 */
#include "batch/watched_frame_source.h"

#include <utility>

namespace tondoreel {

namespace {

class WatchedFrameSource final : public FrameSource {
public:
    WatchedFrameSource(std::unique_ptr<FrameSource> source, std::shared_ptr<ReadingWatch> watch)
        : _source(std::move(source)), _watch(std::move(watch)) {}

    bool open(const std::filesystem::path& path) override { return told(_source->open(path)); }
    std::string open_failure() const override { return _source->open_failure(); }
    double fps() override { return told(_source->fps()); }
    double frame_count() override { return told(_source->frame_count()); }
    double frame_width() override { return told(_source->frame_width()); }
    double frame_height() override { return told(_source->frame_height()); }
    // Passed on without a beat, as are the calls below that do not go through told().
    void plan_reads(std::span<const std::int64_t> frames) override { _source->plan_reads(frames); }
    bool grab() override { return told(_source->grab()); }
    bool seek(std::int64_t frame) override { return told(_source->seek(frame)); }
    bool read(cv::Mat& frame) override { return told(_source->read(frame)); }
    std::int64_t position() override { return told(_source->position()); }
    std::optional<StreamColor> stream_color() const override { return _source->stream_color(); }
    void set_converters(StreamConverterFactory&& converters) override {
        _source->set_converters(std::move(converters));
    }
    std::optional<StreamExtent> known_extent() const override { return _source->known_extent(); }
    // With no value to pass through told(), this beats by itself, after the inner release has
    // returned.
    void release() override {
        _source->release();
        _watch->beat();
    }

private:
    // The argument is the finished call's result, so the beat marks its return. A false or zero
    // result beats too: an answer counts, not success.
    template <typename T>
    T told(T value) {
        _watch->beat();
        return value;
    }

    std::unique_ptr<FrameSource> _source;
    std::shared_ptr<ReadingWatch> _watch;
};

}  // namespace

FrameSourceFactory watched_sources(FrameSourceFactory factory,
                                   std::shared_ptr<ReadingWatch> watch) {
    if (!factory) {
        factory = make_frame_source;
    }
    // The lambda keeps both for as long as the returned factory lives. Each source it makes gets a
    // copy of the same shared watch, so several sources beat one watch.
    return [factory = std::move(factory),
            watch = std::move(watch)](const ReadingStop& stop) -> std::unique_ptr<FrameSource> {
        std::unique_ptr<FrameSource> source = factory(stop);
        if (!source) {
            return nullptr;  // the processor reports a factory that makes nothing
        }
        return std::make_unique<WatchedFrameSource>(std::move(source), watch);
    };
}

}  // namespace tondoreel
