#include "batch/processing_worker.h"

#include <atomic>
#include <exception>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "batch/entry_progress.h"
#include "batch/file_share.h"
#include "batch/name_text.h"
#include "batch/palette_folder.h"
#include "batch/reading_watch.h"
#include "batch/watched_frame_source.h"
#include "core/color/random_source.h"
#include "core/naming/path_bytes.h"
#include "core/render/palette_drawing.h"
#include "core/save/atomic_file.h"
#include "core/video/video_open_error.h"
#include "core/video/video_processor.h"

namespace tondoreel {

namespace {

QString message_of(const std::exception& e) {
    return display_text_from_bytes(e.what());
}

// A video whose every planned read failed would otherwise become an all-black palette
// reported as made.
class NoFramesRead : public std::runtime_error {
public:
    NoFramesRead() : std::runtime_error("No frames could be read from video") {}
};

// The run's stop ended the extraction: no closing event for the entry.
struct ExtractionStopped {};

// The reading of a video showed no sign of life for the run's read timeout.
class ReadingStalled : public std::runtime_error {
public:
    explicit ReadingStalled(std::chrono::milliseconds timeout)
        : std::runtime_error("No progress for " + seconds_text(timeout) +
                             " s; gave up on this video") {}

private:
    static std::string seconds_text(std::chrono::milliseconds timeout) {
        std::ostringstream text;
        text << std::chrono::duration<double>(timeout).count();
        return text.str();
    }
};

// Videos of a share where the run gave up on GIVE_UP_LIMIT_PER_SHARE of them.
class ShareGivenUp : public std::runtime_error {
public:
    explicit ShareGivenUp(const std::filesystem::path& mount_point)
        : std::runtime_error("Not read: " + std::to_string(GIVE_UP_LIMIT_PER_SHARE) +
                             " videos on its share (" + mount_point.native() +
                             ") stopped answering") {}
};

// One entry's reading, shared by the thread that reads and the worker that waits for it. The
// worker reads `extraction` and `error` only after the watch saw the reading finish; `device`
// once `device_known`, whatever became of the reading.
struct Reading {
    ReadingWatch watch;
    Extraction extraction;
    std::exception_ptr error;
    std::atomic<std::uint64_t> device{0};
    std::atomic<bool> device_known{false};
};

// Where a video's folder is, as the path says.
std::filesystem::path folder_of(const std::filesystem::path& video) {
    std::error_code unknown;
    const std::filesystem::path absolute = std::filesystem::absolute(video, unknown);
    return (unknown ? video : absolute).lexically_normal().parent_path();
}

// Everything of an entry that touches its video or its palette's folder before the palette is
// drawn: the checks that its palette can be saved, and the extraction of its colours. Runs on
// a thread of its own, which the worker may give up on.
Extraction read_entry(const RunEntry& entry, const RunSettings& settings, VideoProcessor& processor,
                      Reading& reading, const GivenUpShares& given_up_shares) {
    ReadingWatch& watch = reading.watch;
    // The share the video really is on, through any link; asking may hang with the share. Once
    // known, a reading given up on is counted there, and a share the run has given up on stops
    // this one here.
    if (const std::optional<std::uint64_t> device = device_of(entry.video)) {
        reading.device.store(*device);
        reading.device_known.store(true);
        if (const auto given_up = given_up_shares.find(*device);
            given_up != given_up_shares.end()) {
            throw ShareGivenUp(given_up->second);
        }
    }
    watch.beat();
    // The same opening as the save's, so the same message as the save would give: found now,
    // before the whole decoding that would lead up to it. A video that is not there costs no
    // decoding; it fails at its opening with the message it always gets.
    std::error_code absent;
    if (settings.write_images && std::filesystem::exists(entry.video, absent)) {
        if (entry.make_folder) {
            make_folder_of(entry.output);  // a palette placed below the output folder
        }
        check_can_save(entry.output);
    }
    watch.beat();
    if (watch.given_up()) {
        throw ReadingGivenUp();  // stuck in the checks above, and back too late
    }
    // This reading's draws alone: a reading given up on that comes back draws from its own.
    RandomSource random(settings.random_seed);
    const UseRandomSource use(random);
    return processor.extract(entry.video, entry.profile, settings.num_wedges,
                             [&watch](int current, int total) { watch.report(current, total); });
}

// What an SVG palette names in its title: the video's file name and the profile.
SvgLabels svg_labels(const RunEntry& entry) {
    return {path_to_bytes(last_component(entry.video)), std::string(display_name(entry.profile))};
}

}  // namespace

ProcessingWorker::ProcessingWorker(RunPlan plan, QObject* parent)
    : QThread(parent), _plan(std::move(plan)) {
    qRegisterMetaType<EntryResult>("tondoreel::EntryResult");
}

ProcessingWorker::~ProcessingWorker() {
    cancel();
    wait();
}

void ProcessingWorker::cancel() {
    _stop.request_stop();
}

bool ProcessingWorker::give_up() {
    return _thread.give_up();
}

void ProcessingWorker::set_frame_source_factory(FrameSourceFactory factory) {
    _frame_source_factory = std::move(factory);
}

void ProcessingWorker::run() {
    try {
        _process_queue();
    } catch (...) {
        // Failures of a file are reported by _process_entry; whatever else goes wrong must
        // still let the window leave its run state.
    }
    emit all_completed();
    _thread.end();
}

void ProcessingWorker::_process_queue() {
    for (std::size_t i = 0; i < _plan.entries.size(); ++i) {
        if (_stop.stop_requested()) {
            return;
        }
        const RunEntry& entry = _plan.entries[i];
        if (!entry.queued) {
            continue;
        }
        const int index = static_cast<int>(i);
        emit file_started(index);
        if (_process_entry(index, entry) == EntryOutcome::CANCELLED) {
            return;
        }
    }
}

// An entry whose colours are known skips the extraction, and with it every progress step.
ProcessingWorker::EntryOutcome ProcessingWorker::_process_entry(int index, const RunEntry& entry) {
    const bool scan = !entry.known_colors;
    EntryResult result;
    if (!scan) {
        result.colors = *entry.known_colors;
    }
    if (!entry.clash.isEmpty()) {
        result.message = entry.clash;
        _fail(index, result);
        return EntryOutcome::DONE;
    }
    try {
        if (scan) {
            if (const std::optional<std::filesystem::path> share = _share_given_up(entry.video)) {
                throw ShareGivenUp(*share);
            }
            result.colors = _extract(index, entry, result);
            emit file_progress(index, COLORS_KNOWN_PERCENT);
        } else if (entry.make_folder) {
            make_folder_of(entry.output);
        }
        const QString output_path = _render_and_save(index, entry, result.colors, scan);
        if (scan) {
            emit file_progress(index, FILE_WRITTEN_PERCENT);
        }
        result.completed = true;
        _complete(index, output_path, result);
    } catch (const ExtractionStopped&) {
        return EntryOutcome::CANCELLED;
    } catch (const SaveCancelled&) {
        return EntryOutcome::CANCELLED;
    } catch (const VideoOpenError& e) {
        result.message = message_of(e);
        result.reason = QString::fromStdString(e.reason());
        _fail(index, result);
    } catch (const std::exception& e) {
        result.message = message_of(e);
        _fail(index, result);
    } catch (...) {
        result.message = QStringLiteral("Unknown error");
        _fail(index, result);
    }
    return EntryOutcome::DONE;
}

// Reads the entry on a thread of its own, handing its progress on from this one.
// Throws ExtractionStopped when the run's stop ended the extraction, ReadingStalled when the
// reading stopped showing signs of life; the colours otherwise.
WedgeColors ProcessingWorker::_extract(int index, const RunEntry& entry, EntryResult& result) {
    const auto reading = std::make_shared<Reading>();
    const std::shared_ptr<ReadingWatch> watch(reading, &reading->watch);
    // Every entry gets an extractor of its own: one given up on may still be in use. It looks
    // at the run's stop, and its own cancel is the run's.
    _processor = std::make_shared<VideoProcessor>(_plan.settings.cpu_limit);
    _processor->set_color_request(_plan.settings.color_request);
    _processor->set_extraction_options(
        {.range = _plan.settings.time_range, .crop_bars = _plan.settings.crop_bars});
    _processor->follow_stop(_stop);
    _processor->set_frame_source_factory(watched_sources(_frame_source_factory, watch));
    // Every look at the reading's stop is a sign of life; once given up on, the reading stops
    // at its next look, wherever it is.
    _processor->watch_readings([watch] { return watch->given_up(); }, [watch] { watch->beat(); });
    std::thread reader([reading, processor = _processor, entry, settings = _plan.settings,
                        given_up_shares = _given_up_shares()]() mutable {
        try {
            reading->extraction =
                read_entry(entry, settings, *processor, *reading, given_up_shares);
        } catch (...) {
            reading->error = std::current_exception();
        }
        // A reading given up on stops being counted at `finish`: past it, it touches no
        // library (the process may be ending), only memory of its own.
        processor.reset();
        reading->watch.finish();
    });
    const ReadingWatch::End end = reading->watch.wait(
        _plan.settings.read_timeout, _stop.get_token(), [this, index](int current, int total) {
            emit file_progress(index, extraction_percent(current, total));
        });
    // Given up on, or stuck where it cannot see the stop: whatever it is in, it holds only what
    // it shares with `reading`, and it is counted until it ends.
    if (end == ReadingWatch::End::STALLED ||
        (end == ReadingWatch::End::STOPPED && !reading->watch.finish_within(STOP_GRACE))) {
        reader.detach();
        if (_stop.stop_requested()) {
            throw ExtractionStopped{};
        }
        _count_given_up(entry.video, reading->device_known.load()
                                         ? std::optional(reading->device.load())
                                         : std::nullopt);
        throw ReadingStalled(_plan.settings.read_timeout);
    }
    reader.join();
    if (reading->error) {
        std::rethrow_exception(reading->error);
    }
    Extraction& extraction = reading->extraction;
    // Whatever the extractor returned is discarded once the run is stopping.
    if (_stop.stop_requested()) {
        throw ExtractionStopped{};
    }
    if (extraction.colors.empty()) {
        throw std::runtime_error("No colors extracted from video");
    }
    result.report = extraction.report;
    result.reading = extraction.reading;
    result.range = extraction.range;
    result.crop = extraction.crop;
    result.wedge_times = extraction.wedge_times;
    if (extraction.report.frames_read == 0) {
        throw NoFramesRead();
    }
    return std::move(extraction.colors);
}

// Where the reading stopped answering: on the share it found its video on, else on the one
// the video's path names.
void ProcessingWorker::_count_given_up(const std::filesystem::path& video,
                                       std::optional<std::uint64_t> device) {
    const std::vector<FileShare> mounts = read_mount_table();
    const std::filesystem::path folder = folder_of(video);
    // Neither known (no mount table, as without /proc): all such videos count as of one share,
    // named after the folder of the first.
    FileShare share{0, folder};
    if (device) {
        share.device = *device;
        share.mount_point = mount_point_of(share.device, folder, mounts);
    } else if (const std::optional<FileShare> named = share_named_by(folder, mounts)) {
        share = *named;
    }
    GivenUpShare& given_up = _given_up_on_share[share.device];
    ++given_up.videos;
    if (given_up.mount_point.empty()) {
        given_up.mount_point = share.mount_point;
    }
}

std::optional<std::filesystem::path> ProcessingWorker::_share_given_up(
    const std::filesystem::path& video) const {
    const GivenUpShares given_up = _given_up_shares();
    if (given_up.empty()) {
        return std::nullopt;  // the mount table is not even read
    }
    const std::filesystem::path folder = folder_of(video);
    const std::optional<FileShare> named = share_named_by(folder, read_mount_table());
    const auto found = given_up.find(named ? named->device : 0);
    if (found == given_up.end()) {
        return std::nullopt;
    }
    return found->second;
}

GivenUpShares ProcessingWorker::_given_up_shares() const {
    GivenUpShares shares;
    for (const auto& [device, given_up] : _given_up_on_share) {
        if (given_up.videos >= GIVE_UP_LIMIT_PER_SHARE) {
            shares.emplace(device, given_up.mount_point);
        }
    }
    return shares;
}

QString ProcessingWorker::_render_and_save(int index, const RunEntry& entry,
                                           const WedgeColors& colors, bool report_progress) {
    if (!_plan.settings.write_images) {
        return {};
    }
    const RunSettings& settings = _plan.settings;
    const DrawnPalette palette =
        draw_palette(colors, {settings.palette_form, settings.resolution, settings.transparent_bg},
                     svg_labels(entry));
    if (report_progress) {
        emit file_progress(index, IMAGE_PAINTED_PERCENT);
    }
    // Whether the run's stop also abandons this save is the run's setting, read here once.
    const std::stop_token stop = _stop.get_token();
    const bool stoppable = _plan.settings.cancel_saves;
    save_palette(palette, entry.output, [&] { return stoppable && stop.stop_requested(); });
    return display_text(entry.output);
}

void ProcessingWorker::_complete(int index, const QString& output_path, const EntryResult& result) {
    emit file_completed(index, output_path);
    emit entry_finished(index, result);
}

void ProcessingWorker::_fail(int index, const EntryResult& result) {
    emit file_error(index, result.message);
    emit entry_finished(index, result);
}

}  // namespace tondoreel
