// How long the window's event loop can stall while a run processes a 1080p clip.
//
// A real MainWindow (offscreen unless QT_QPA_PLATFORM says otherwise) takes a generated 1080p
// clip through its own drop path, Generate is clicked, and a precise timer on the main thread
// ticks every few milliseconds until the end of the run has been handled (the completion
// dialog is closed by the same timer). The longest gap between two ticks is the longest the
// window went without handling an event. The same timer first runs for a while with the window
// idle, which shows the scheduling noise of the machine beside the run's figures.
//
// Two settings are measured: the window's defaults (4000 px, 75 % CPU) and the heaviest ones
// (8000 px transparent, 100 % CPU, so the worker competes hardest for the cores).
//
// Usage: bench_responsiveness [--frames N] [--interval MS] [--idle-ms MS] [--video PATH]
//                             [--only default|heavy]
// Prints "@summary|..." lines for scripts/bench.sh. Exit status 1 when a run did not complete.

#include <stdlib.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "batch/name_text.h"
#include "batch/processing_worker.h"
#include "gui/application.h"
#include "gui/main_window.h"

namespace {

using namespace tondoreel;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double GOAL_MS = 50.0;

struct Options {
    int frames = 300;
    int interval_ms = 2;
    int idle_ms = 2000;
    fs::path video;    // an existing clip instead of the generated one
    std::string only;  // "default" or "heavy"; empty for both
};

struct Settings {
    const char* name;
    int resolution_index;  // into the window's resolution list: 2000, 4000, 8000
    bool transparent;
    int cpu_percent;
};

constexpr Settings SETTINGS[] = {
    {"default", 1, false, 75},
    {"heavy", 2, true, 100},
};

// One event of the worker, stamped on the worker's thread.
struct WorkerEvent {
    double at_ms;
    std::string what;
    bool listed;  // shown in the timeline; the reading-phase progress events are only counted
};

struct Stalls {
    std::vector<double> gaps_ms;  // between consecutive ticks
    std::vector<double> ends_ms;  // when each gap ended, from the start of the measurement
    double duration_ms = 0.0;
};

struct RunResult {
    Stalls stalls;
    std::vector<WorkerEvent> events;
    int progress_events = 0;
    bool complete = false;
};

double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string key = argv[i];
        if (key == "--help" || key == "-h") {
            std::printf(
                "Usage: %s [--frames N] [--interval MS] [--idle-ms MS] [--video PATH] "
                "[--only default|heavy]\n",
                argv[0]);
            std::exit(0);
        }
        if (i + 1 >= argc) {
            throw std::invalid_argument("Missing value after " + key);
        }
        const std::string value = argv[++i];
        if (key == "--frames") {
            options.frames = std::max(1, std::stoi(value));
        } else if (key == "--interval") {
            options.interval_ms = std::clamp(std::stoi(value), 1, 5);
        } else if (key == "--idle-ms") {
            options.idle_ms = std::max(100, std::stoi(value));
        } else if (key == "--video") {
            options.video = value;
        } else if (key == "--only") {
            options.only = value;
        } else {
            throw std::invalid_argument("Unknown option " + key);
        }
    }
    return options;
}

// ---------------------------------------------------------------------------------------------
// The clip

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "tondoreel-resp-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("Cannot create a temporary folder");
        }
        _path = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& path() const { return _path; }

private:
    fs::path _path;
};

// 1080p at 30 fps with moving content: a drifting colour field, a disc crossing it and fine
// texture, so that the decoder does the work of a real clip.
void write_clip(const fs::path& path, int frames) {
    const cv::Size size(1920, 1080);
    cv::VideoWriter writer(path.string(), cv::VideoWriter::fourcc('m', 'p', '4', 'v'), 30.0, size);
    if (!writer.isOpened()) {
        throw std::runtime_error("Cannot write " + path.string());
    }
    cv::Mat field(size, CV_8UC3);
    for (int y = 0; y < size.height; ++y) {
        auto* row = field.ptr<cv::Vec3b>(y);
        for (int x = 0; x < size.width; ++x) {
            row[x] = cv::Vec3b(static_cast<uchar>(x * 255 / size.width),
                               static_cast<uchar>(y * 255 / size.height),
                               static_cast<uchar>(((x / 7) ^ (y / 5)) & 63));
        }
    }
    cv::Mat frame;
    for (int i = 0; i < frames; ++i) {
        const double phase = static_cast<double>(i) / frames;
        cv::add(field, cv::Scalar(40 * std::sin(6.28 * phase) + 40, 60 * phase, 30), frame);
        const cv::Point centre(static_cast<int>(phase * size.width), size.height / 2);
        cv::circle(frame, centre, 200, cv::Scalar(20, 200 - 150 * phase, 240), cv::FILLED);
        writer.write(frame);
    }
}

// ---------------------------------------------------------------------------------------------
// The measurement

// Ticks every `interval_ms` on the main thread and records the gaps between ticks.
class TickMeter {
public:
    explicit TickMeter(int interval_ms) {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(interval_ms);
    }

    QTimer& timer() { return _timer; }

    void begin() {
        _stalls = {};
        _start = _last = Clock::now();
        _measuring = true;
    }
    void end() {
        if (_measuring) {
            _stalls.duration_ms = ms_between(_start, Clock::now());
            _measuring = false;
        }
    }
    bool measuring() const { return _measuring; }
    Clock::time_point start_time() const { return _start; }

    // Called first thing in every tick.
    void tick() {
        if (!_measuring) {
            return;
        }
        const Clock::time_point now = Clock::now();
        _stalls.gaps_ms.push_back(ms_between(_last, now));
        _stalls.ends_ms.push_back(ms_between(_start, now));
        _last = now;
    }

    const Stalls& stalls() const { return _stalls; }

private:
    QTimer _timer;
    Clock::time_point _start;
    Clock::time_point _last;
    Stalls _stalls;
    bool _measuring = false;
};

Stalls measure_idle(const Options& options) {
    TickMeter meter(options.interval_ms);
    QEventLoop loop;
    QObject::connect(&meter.timer(), &QTimer::timeout, [&] { meter.tick(); });
    QTimer::singleShot(options.idle_ms, &loop, &QEventLoop::quit);
    meter.timer().start();
    meter.begin();
    loop.exec();
    meter.end();
    return meter.stalls();
}

// Stamps the worker's events on its own thread, without queuing anything to the window.
class EventLog {
public:
    void watch(ProcessingWorker* worker, Clock::time_point start) {
        _start = start;
        auto add = [this](std::string what, bool listed = true) {
            const std::lock_guard lock(_mutex);
            _events.push_back({ms_between(_start, Clock::now()), std::move(what), listed});
        };
        QObject::connect(
            worker, &ProcessingWorker::file_started, worker,
            [add](int index) { add("file_started " + std::to_string(index)); },
            Qt::DirectConnection);
        QObject::connect(
            worker, &ProcessingWorker::file_progress, worker,
            [this, add](int, double percent) {
                int count = 0;
                {
                    const std::lock_guard lock(_mutex);
                    count = ++_progress_events;
                }
                char text[64];
                std::snprintf(text, sizeof text, "file_progress %.1f%%", percent);
                add(text, count == 1 || percent >= 80.0);
            },
            Qt::DirectConnection);
        QObject::connect(
            worker, &ProcessingWorker::file_completed, worker,
            [add](int, const QString&) { add("file_completed"); }, Qt::DirectConnection);
        QObject::connect(
            worker, &ProcessingWorker::file_error, worker,
            [add](int, const QString& message) { add("file_error " + message.toStdString()); },
            Qt::DirectConnection);
        QObject::connect(
            worker, &ProcessingWorker::all_completed, worker, [add] { add("all_completed"); },
            Qt::DirectConnection);
    }

    std::vector<WorkerEvent> events() const {
        const std::lock_guard lock(_mutex);
        return _events;
    }
    int progress_events() const {
        const std::lock_guard lock(_mutex);
        return _progress_events;
    }

private:
    mutable std::mutex _mutex;
    Clock::time_point _start;
    std::vector<WorkerEvent> _events;
    int _progress_events = 0;
};

void close_dialog(QWidget* modal) {
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
            ok->click();
            return;
        }
    }
    modal->close();
}

RunResult measure_run(const Options& options, const Settings& settings, const QString& clip) {
    MainWindow window;
    window.resolution_combo->setCurrentIndex(settings.resolution_index);
    window.transparent_check->setChecked(settings.transparent);
    window.cpu_slider->setValue(settings.cpu_percent);
    window.show();
    // The queue takes the clip exactly as it takes a drop on the zone.
    emit window.drop_zone->files_dropped({clip});
    if (window.video_files.size() != 1 || !window.generate_btn->isEnabled()) {
        throw std::runtime_error("The window did not queue the clip");
    }

    TickMeter meter(options.interval_ms);
    EventLog log;
    QObject::connect(&window, &MainWindow::worker_created,
                     [&](ProcessingWorker* worker) { log.watch(worker, meter.start_time()); });

    QEventLoop loop;
    bool started = false;
    QObject::connect(&meter.timer(), &QTimer::timeout, [&] {
        meter.tick();
        if (!started) {
            return;
        }
        // The end of the run has been handled once the completion dialog is up, or once the
        // window is idle again without one.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            meter.end();
            close_dialog(modal);
        } else if (window.worker == nullptr) {
            meter.end();
            loop.quit();
        }
    });
    QTimer::singleShot(200, [&] {
        meter.begin();
        started = true;
        window.generate_btn->click();
    });
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);  // never hangs for good
    meter.timer().start();
    loop.exec();
    meter.end();

    RunResult result;
    result.stalls = meter.stalls();
    result.events = log.events();
    result.progress_events = log.progress_events();
    result.complete = window.worker == nullptr && !window.video_files.empty() &&
                      window.video_files.front().status == FileStatus::COMPLETE;
    return result;
}

// ---------------------------------------------------------------------------------------------
// Reporting

double percentile(std::vector<double> values, double share) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const auto rank =
        static_cast<std::size_t>(std::ceil(share * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

double longest(const Stalls& stalls) {
    return stalls.gaps_ms.empty() ? 0.0
                                  : *std::max_element(stalls.gaps_ms.begin(), stalls.gaps_ms.end());
}

void print_stall_line(const char* label, const Stalls& stalls, int interval_ms) {
    const auto over = [&](double limit) {
        return std::count_if(stalls.gaps_ms.begin(), stalls.gaps_ms.end(),
                             [&](double gap) { return gap > limit; });
    };
    std::printf("%-18s %8.0f %7zu %9.2f %9.2f %9.2f %7ld %7ld\n", label, stalls.duration_ms,
                stalls.gaps_ms.size(), percentile(stalls.gaps_ms, 0.5),
                percentile(stalls.gaps_ms, 0.99), longest(stalls), over(4.0 * interval_ms),
                over(GOAL_MS));
}

// The longest stalls, each with the last worker event before it ended.
void print_worst(const RunResult& run) {
    std::vector<std::size_t> order(run.stalls.gaps_ms.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    const std::size_t shown = std::min<std::size_t>(5, order.size());
    std::partial_sort(order.begin(), order.begin() + static_cast<long>(shown), order.end(),
                      [&](std::size_t a, std::size_t b) {
                          return run.stalls.gaps_ms[a] > run.stalls.gaps_ms[b];
                      });
    std::printf("  longest stalls (ms, ending at ms since Generate, last worker event before):\n");
    for (std::size_t k = 0; k < shown; ++k) {
        const std::size_t i = order[k];
        const double end = run.stalls.ends_ms[i];
        std::string before = "(none)";
        for (const WorkerEvent& event : run.events) {
            if (event.at_ms <= end) {
                before = event.what;
            }
        }
        std::printf("    %7.2f  at %8.1f  after %s\n", run.stalls.gaps_ms[i], end, before.c_str());
    }
}

void print_events(const RunResult& run) {
    std::printf("  worker events (ms since Generate); %d file_progress events in all:\n",
                run.progress_events);
    for (const WorkerEvent& event : run.events) {
        if (event.listed) {
            std::printf("    %8.1f  %s\n", event.at_ms, event.what.c_str());
        }
    }
}

std::string load_average() {
    std::ifstream in("/proc/loadavg");
    std::string one;
    in >> one;
    return one.empty() ? "?" : one;
}

int run(int argc, char** argv) {
    const Options options = parse(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    qputenv("OPENCV_LOG_LEVEL", "SILENT");
    QApplication app(argc, argv);
    configure_application();

    TempFolder temp;
    fs::path clip = options.video;
    if (clip.empty()) {
        clip = temp.path() / "clip 1080p.mp4";
        const auto before = Clock::now();
        write_clip(clip, options.frames);
        std::printf("Generated %d frames of 1080p mp4v in %.1f s\n", options.frames,
                    ms_between(before, Clock::now()) / 1000.0);
    } else {
        // The palette goes beside the video: work on a copy so the original's folder is untouched.
        const fs::path copy = temp.path() / clip.filename();
        fs::copy_file(clip, copy);
        clip = copy;
    }

    std::printf("Timer every %d ms on the main thread, platform %s, load average %s\n",
                options.interval_ms, qPrintable(QApplication::platformName()),
                load_average().c_str());
    std::printf("%-18s %8s %7s %9s %9s %9s %7s %7s\n", "", "ms", "ticks", "p50 gap", "p99 gap",
                "longest", ">4tick", ">50ms");
    const Stalls idle = measure_idle(options);
    print_stall_line("idle window", idle, options.interval_ms);

    bool all_complete = true;
    std::vector<std::string> summaries;
    for (const Settings& settings : SETTINGS) {
        if (!options.only.empty() && options.only != settings.name) {
            continue;
        }
        const RunResult result = measure_run(options, settings, display_text(clip));
        const std::string label = std::string("run, ") + settings.name;
        print_stall_line(label.c_str(), result.stalls, options.interval_ms);
        print_worst(result);
        print_events(result);
        if (!result.complete) {
            std::printf("  the run did not end COMPLETE\n");
            all_complete = false;
        }
        const double worst = longest(result.stalls);
        const bool met = result.complete && worst < GOAL_MS;
        char line[256];
        std::snprintf(line, sizeof line,
                      "@summary|Responsiveness on %s, %s (%s px%s, CPU %d %%)|longest stall "
                      "%.1f ms, p99 %.1f ms (idle: %.1f ms)|< %.0f ms|%s",
                      qPrintable(QApplication::platformName()), settings.name,
                      settings.resolution_index == 2 ? "8000" : "4000",
                      settings.transparent ? " transparent" : "", settings.cpu_percent, worst,
                      percentile(result.stalls.gaps_ms, 0.99), longest(idle), GOAL_MS,
                      met ? "met" : "NOT met");
        summaries.emplace_back(line);
    }
    for (const std::string& line : summaries) {
        std::printf("%s\n", line.c_str());
    }
    return all_complete ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_responsiveness: %s\n", e.what());
        return 2;
    }
}
