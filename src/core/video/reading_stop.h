#pragma once

#include <functional>
#include <stop_token>
#include <utility>

namespace tondoreel {

// The one stop of a reading, which every loop of an extraction and every call into the video
// libraries that may block asks before it goes on: the run's stop request, and whatever else
// ends this one reading (the worker giving up on it). Each look also counts as a sign of life
// of the reading, for whoever watches it.
//
// Copies share what they were made from; a default one never stops.
class ReadingStop {
public:
    ReadingStop() = default;
    // `ended` ends this reading alone; `on_look` is told of every look. Either may be empty.
    explicit ReadingStop(std::stop_token run, std::function<bool()> ended = {},
                         std::function<void()> on_look = {})
        : _run(std::move(run)), _ended(std::move(ended)), _on_look(std::move(on_look)) {}

    // True once the run is stopped or the reading has ended.
    bool requested() const {
        if (_on_look) {
            _on_look();
        }
        return _run.stop_requested() || (_ended && _ended());
    }

    // The run's stop request alone.
    const std::stop_token& run() const { return _run; }

private:
    std::stop_token _run;
    std::function<bool()> _ended;
    std::function<void()> _on_look;
};

}  // namespace tondoreel
