#pragma once

#include <QString>
#include <QThread>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>

#include "batch/entry_result.h"
#include "batch/file_share.h"
#include "batch/given_up_threads.h"
#include "batch/run_plan.h"
#include "batch/video_file.h"
#include "core/video/frame_source.h"

namespace tondoreel {

class VideoProcessor;

// The background thread of one run: follows the run's plan in queue order, turns every queued
// entry into a palette file (from its video, or from its known colours), and reports each step
// through its signals.
//
// Per processed entry the events are `file_started`, rising `file_progress` values, then
// either 85, 95, 100 and `file_completed`, or `file_error`; an entry whose colours are known
// gets no `file_progress`. An entry stopped by the run's stop gets no closing event.
// `all_completed` is always last, once. Right after an entry's `file_completed` or
// `file_error`, and before anything else, `entry_finished` carries the whole result of that
// entry; an entry without a closing event gets none.
//
// An entry whose palette cannot be written fails before its video is opened: when an earlier
// entry of the queue has the same palette path (palette_clash.h), or when its video is there
// but the palette's folder takes no new file the way the save would create it.
//
// A run has one stop, one std::stop_source: `cancel` requests it, and every part of the run
// looks at its token: the wait for a reading (which it wakes at once), the frame loop, the pass
// over a stream's packets, the wedge loop and (when the run's settings say so) the save. Each
// entry's extractor follows it: its own `cancel` is the run's.
//
// Each video is read (its palette's folder checked, its colours extracted) on a thread of its
// own, which posts its progress steps without waiting; this thread hands them on. A reading
// that shows no sign of life for the run's `read_timeout` (reading_watch.h), stuck in a call
// the system never returns from, is given up on: its entry fails with "No progress for N s;
// gave up on this video" (or, when the run is stopping, gets no closing event) and the run goes
// on. After GIVE_UP_LIMIT_PER_SHARE videos given up on on one share (file system, file_share.h),
// whatever their folders, every later video on it fails at once with "Not read: 3 videos on its
// share (MOUNT POINT) stopped answering", without being read, so a hung share costs a bounded
// time and a bounded number of threads. Which share a video is on is first taken from its path
// and the mount table, touching no file, then from the file itself by its reading thread. A thread
// given up on is counted in given_up_threads.h until it ends on its own, should its call ever
// return; a reading still going when the run's stop comes is given up on the same way rather
// than waited for.
class ProcessingWorker : public QThread {
    Q_OBJECT

public:
    explicit ProcessingWorker(RunPlan plan, QObject* parent = nullptr);
    // Cancels and waits for the thread, so that an early release never destroys a running
    // thread or the extractor it is using.
    ~ProcessingWorker() override;

    // Safe from any thread, at any moment, any number of times; does not wait. An extraction
    // under way, or one about to begin, stops at its next frame read or wedge.
    void cancel();
    // What the run does; it never changes, so any thread may read it.
    const RunPlan& plan() const { return _plan; }

    // Whether `cancel` has been called.
    bool cancel_requested() const { return _stop.stop_requested(); }
    // For whoever waits for the thread and stops waiting (the window, after a cancel that is
    // not answered): counts it among the process's given-up threads until `run` returns. False
    // when it has already returned.
    bool give_up();

    // Where the extractors get their frames: real decoders unless replaced before `start`.
    // Tests hand it scripted videos, to land a cancel at an exact point of an extraction.
    void set_frame_source_factory(FrameSourceFactory factory);

signals:
    void file_started(int index);
    void file_progress(int index, double percent);
    void file_completed(int index, const QString& output_path);
    void file_error(int index, const QString& message);
    void all_completed();
    // The whole result of an entry, right after its `file_completed` or `file_error`.
    void entry_finished(int index, const tondoreel::EntryResult& result);

protected:
    void run() override;

private:
    friend struct ProcessingWorkerProbe;

    enum class EntryOutcome { DONE, CANCELLED };

    void _process_queue();
    EntryOutcome _process_entry(int index, const RunEntry& entry);
    WedgeColors _extract(int index, const RunEntry& entry, EntryResult& result);
    QString _render_and_save(int index, const RunEntry& entry, const WedgeColors& colors,
                             bool report_progress);
    void _count_given_up(const std::filesystem::path& video, std::optional<std::uint64_t> device);
    std::optional<std::filesystem::path> _share_given_up(const std::filesystem::path& video) const;
    GivenUpShares _given_up_shares() const;
    void _complete(int index, const QString& output_path, const EntryResult& result);
    void _fail(int index, const EntryResult& result);

    RunPlan _plan;
    // The run's one stop request.
    std::stop_source _stop;
    FrameSourceFactory _frame_source_factory;  // empty: the extractor's own
    // The extractor of the entry under way, made by the worker thread for each entry and used
    // by that entry's reading thread; it follows `_stop`.
    std::shared_ptr<VideoProcessor> _processor;
    // How many videos the run gave up on, by their share's device.
    struct GivenUpShare {
        int videos = 0;
        std::filesystem::path mount_point;
    };
    std::map<std::uint64_t, GivenUpShare> _given_up_on_share;
    GivenUpThread _thread;
};

}  // namespace tondoreel
