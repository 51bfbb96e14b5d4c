// Runs that meet awkward moments and awkward videos: a close confirmed just as an extraction
// begins, a Cancel or a close that a stuck decoder never answers, a video of which no frame can
// be read, and videos whose headers promise frames that
// are not there. Scripted frame sources put a cancel or a failed read exactly where a test
// wants it; generated clips stand for the real files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "batch/extraction_warning.h"
#include "batch/given_up_threads.h"
#include "batch/name_text.h"
#include "batch/processing_worker.h"
#include "fake_frame_source.h"
#include "gui/file_queue_widget.h"
#include "gui/main_window.h"
#include "gui_test_support.h"
#include "hung_share.h"
#include "test_video.h"

using namespace tondoreel;
using namespace tondoreel::testing;

namespace fs = std::filesystem;

namespace {

// Long enough that a whole extraction would plan thousands of reads.
constexpr double FEATURE_FILM_FRAMES = 24.0 * 60 * 90;

// Longer than the window waits for a cancelled run that does not answer.
constexpr int PAST_CANCEL_GRACE_MS = 3000;

// A decoder caught inside a read that does not return until the test lets it go (at the latest
// when this object goes, so that no test leaves a thread stuck behind it).
class StuckDecoder {
public:
    StuckDecoder() : _state(std::make_shared<State>()) {
        video->on_read = [state = _state](std::int64_t) {
            state->stuck = true;
            if (!state->freed) {
                state->free.tryAcquire(1, 120000);  // never hangs a broken test for good
            }
        };
    }
    ~StuckDecoder() { let_go(); }
    StuckDecoder(const StuckDecoder&) = delete;
    StuckDecoder& operator=(const StuckDecoder&) = delete;

    bool wait_until_stuck() {
        return QTest::qWaitFor([this] { return _state->stuck.load(); }, 120000);
    }
    void let_go() {
        if (!_state->freed.exchange(true)) {
            _state->free.release();
        }
    }

    std::shared_ptr<FakeVideo> video = std::make_shared<FakeVideo>();

private:
    struct State {
        std::atomic<bool> stuck{false};
        std::atomic<bool> freed{false};
        QSemaphore free;
    };
    std::shared_ptr<State> _state;
};

// A window set to the smallest palettes, over a folder of its own.
class HazardFixture {
public:
    HazardFixture() {
        window.resolution_combo->setCurrentIndex(0);
        window.show();
    }

    QString path(const std::string& name) const { return display_text(temp / name); }
    void add(const QStringList& paths) { emit window.drop_zone->files_dropped(paths); }

    // Every worker the window creates reads `video` instead of the files.
    void script_videos(const std::shared_ptr<FakeVideo>& video) {
        QObject::connect(&window, &MainWindow::worker_created, &window,
                         [video](ProcessingWorker* worker) {
                             worker->set_frame_source_factory(fake_factory(video));
                         });
    }

    // The extraction reports of the next run, by entry, as the worker sent them.
    void record_reports() {
        QObject::connect(&window, &MainWindow::worker_created, &window,
                         [this](ProcessingWorker* worker) {
                             QObject::connect(
                                 worker, &ProcessingWorker::entry_finished, worker,
                                 [this](int index, const EntryResult& result) {
                                     if (!result.report) {
                                         return;
                                     }
                                     const std::lock_guard lock(_mutex);
                                     _reports[index] = *result.report;
                                 },
                                 Qt::DirectConnection);
                         });
    }
    std::optional<ExtractionReport> report_of(int index) {
        const std::lock_guard lock(_mutex);
        const auto found = _reports.find(index);
        return found == _reports.end() ? std::nullopt : std::optional(found->second);
    }

    bool run() {
        window.generate_btn->click();
        return wait_for_idle(window);
    }

    TempDir temp;
    ModalDriver driver;
    MainWindow window;

private:
    std::mutex _mutex;
    std::map<int, ExtractionReport> _reports;
};

// Runs the window's child program with `arguments` and checks that it ends by itself, with
// status 0; `what` names the hang when it does not.
void expect_child_ends_by_itself(const QStringList& arguments, const char* what) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QStringLiteral(STUCK_CLOSE_CHILD), arguments);
    QVERIFY(child.waitForStarted());
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished(-1);
        QFAIL(what);
    }
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
}

}  // namespace

class RunHazardsTest : public QObject {
    Q_OBJECT

private slots:
    void close_confirmed_as_an_extraction_begins_waits_for_no_frame();
    void a_video_without_one_readable_frame_fails_its_row();
    void unread_frames_are_told_in_the_row_tooltip_data();
    void unread_frames_are_told_in_the_row_tooltip();
    void a_fifo_named_like_a_video_fails_its_entry();
    void close_confirmed_while_the_decoder_never_returns_ends_the_program();
    void cancel_that_the_decoder_never_answers_frees_the_window();
    void cancel_as_a_palette_is_written_outwaits_the_grace();
    void close_after_a_cancel_the_decoder_never_answered_ends_the_program();
    void a_video_whose_palette_an_earlier_one_has_fails_its_row();
    void a_file_stuck_in_its_opening_fails_only_its_own_row();
};

// A decoder stuck for good cannot see the cancel: the confirmed close still ends the program,
// with status 0 as any close, instead of waiting for ever. The window runs in a child process,
// since ending the process is the point.
void RunHazardsTest::close_confirmed_while_the_decoder_never_returns_ends_the_program() {
    TempDir dir;
    expect_child_ends_by_itself({display_text(dir / "stuck.mp4")},
                                "The close waited for the stuck run");
    if (QTest::currentTestFailed()) {
        return;
    }
    QVERIFY(fs::is_empty(dir.path()));
}

// The decoder of the first entry never comes back, so its reading cannot see the Cancel: the
// run gives up on that reading and ends, and the window is idle again, the entry cancelled as
// any cancelled one. The queue can be edited and run again at once, and the forsaken reading,
// when its decoder does come back at last, changes nothing in the run that is going on by then.
void RunHazardsTest::cancel_that_the_decoder_never_answers_frees_the_window() {
    HazardFixture f;
    StuckDecoder decoder;  // lets the decoder go before the window goes
    auto video = std::make_shared<FakeVideo>();
    QList<QPointer<ProcessingWorker>> workers;
    QObject::connect(&f.window, &MainWindow::worker_created, &f.window,
                     [&](ProcessingWorker* worker) {
                         worker->set_frame_source_factory(
                             fake_factory(workers.isEmpty() ? decoder.video : video));
                         workers << worker;
                     });
    f.add({f.path("stuck.mp4"), f.path("next.mp4")});
    f.window.generate_btn->click();
    QVERIFY(decoder.wait_until_stuck());
    QTRY_COMPARE(f.window.video_files[0].status, FileStatus::PROCESSING);

    QTest::mouseClick(f.window.cancel_btn, Qt::LeftButton);
    QCOMPARE(f.window.status_label->text(), QStringLiteral("Cancelling..."));
    QVERIFY(wait_for_idle(f.window, 20000));

    QCOMPARE(f.window.video_files[0].status, FileStatus::CANCELLED);
    QCOMPARE(f.window.video_files[1].status, FileStatus::PENDING);
    QCOMPARE(f.window.file_queue->item(0)->text(), QStringLiteral("\u23F9\uFE0F stuck.mp4"));
    QCOMPARE(f.window.status_label->text(),
             QStringLiteral("\u2705 Completed! 0 palette(s) generated."));
    QVERIFY(f.window.generate_btn->isVisible());
    QVERIFY(f.window.generate_btn->isEnabled());
    QVERIFY(!f.window.cancel_btn->isVisible());
    QVERIFY(!f.window.progress_bar->isVisible());
    QVERIFY(f.window.drop_zone->isEnabled());
    QVERIFY(f.window.clear_btn->isEnabled());
    QVERIFY(f.driver.seen().isEmpty());
    // The stop woke the run, which gave up on the reading still inside its read: that thread
    // is counted until it ends.
    QCOMPARE(workers.size(), 1);
    QCOMPARE(running_given_up_threads(), 1);

    // The user drops the file that hung and runs the other one, which is now entry 0: the very
    // index the forsaken run was working on.
    f.window.file_queue->item(0)->setSelected(true);
    QVERIFY(f.window.remove_btn->isEnabled());
    QTest::mouseClick(f.window.remove_btn, Qt::LeftButton);
    QCOMPARE(f.window.video_files.size(), std::size_t{1});
    {
        WorkerGate gate(f.window, WorkerGate::At::FILE_PROGRESS, 0);
        f.driver.expect(click_standard_button(QMessageBox::Ok));
        f.window.generate_btn->click();
        QVERIFY(gate.wait_until_held());
        QCOMPARE(workers.size(), 2);
        QVERIFY(f.window.worker == workers[1]);

        // The first decoder comes back; its reading ends, unheard.
        decoder.let_go();
        QTRY_COMPARE_WITH_TIMEOUT(running_given_up_threads(), 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(workers[0].isNull(), 20000);
        QCoreApplication::processEvents();
        QVERIFY(f.window.worker == workers[1]);
        QTRY_COMPARE(f.window.video_files[0].status, FileStatus::PROCESSING);
        QCOMPARE(f.window.status_label->text(), QStringLiteral("Processing: next.mp4"));
        QVERIFY(f.window.cancel_btn->isVisible());
        QVERIFY(f.driver.seen().isEmpty());
    }
    QVERIFY(wait_for_idle(f.window));
    QCOMPARE(f.window.video_files[0].status, FileStatus::COMPLETE);
    const QString palette = f.path("next_palette_vibrant.png");
    QVERIFY(fs::is_regular_file(f.temp / "next_palette_vibrant.png"));
    QVERIFY(!fs::exists(f.temp / "stuck_palette_vibrant.png"));
    QCOMPARE(f.window.output_paths, QStringList{palette});
    QCOMPARE(f.window.status_label->text(),
             QStringLiteral("\u2705 Completed! 1 palette(s) generated."));
    QCOMPARE(f.driver.seen().size(), 1);
    QCOMPARE(f.driver.seen()[0].informative_text, QStringLiteral("Saved to:\n") + palette);
}

// A cancel lets a palette whose colours are known be written, and the file ends COMPLETE, even
// when the writing outlasts the time the window gives a cancelled run to answer.
void RunHazardsTest::cancel_as_a_palette_is_written_outwaits_the_grace() {
    HazardFixture f;
    f.script_videos(std::make_shared<FakeVideo>());
    f.add({f.path("a.mp4"), f.path("b.mp4")});
    {
        WorkerGate gate(f.window, WorkerGate::At::FILE_PROGRESS, 0, 95.0);  // painted, unsaved
        f.driver.expect(click_standard_button(QMessageBox::Ok));
        f.window.generate_btn->click();
        QVERIFY(gate.wait_until_held());
        QTest::mouseClick(f.window.cancel_btn, Qt::LeftButton);
        QTest::qWait(PAST_CANCEL_GRACE_MS);
        QVERIFY(f.window.worker != nullptr);
        QCOMPARE(f.window.video_files[0].status, FileStatus::PROCESSING);
        QCOMPARE(f.window.status_label->text(), QStringLiteral("Cancelling..."));
    }
    QVERIFY(wait_for_idle(f.window));
    QCOMPARE(f.window.video_files[0].status, FileStatus::COMPLETE);
    QCOMPARE(f.window.video_files[1].status, FileStatus::PENDING);
    QVERIFY(fs::is_regular_file(f.temp / "a_palette_vibrant.png"));
    QCOMPARE(f.window.status_label->text(),
             QStringLiteral("\u2705 Completed! 1 palette(s) generated."));
    QCOMPARE(f.driver.seen().size(), 1);
}

// After a Cancel the decoder never answered, and a later run, the window still closes: the
// process ends instead of waiting for the forsaken thread. In a child process, as above.
void RunHazardsTest::close_after_a_cancel_the_decoder_never_answered_ends_the_program() {
    TempDir dir;
    expect_child_ends_by_itself({display_text(dir / "stuck.mp4"), QStringLiteral("cancel")},
                                "The close waited for the forsaken run");
    if (QTest::currentTestFailed()) {
        return;
    }
    // The second run's palettes, and nothing the forsaken run left behind.
    std::set<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
        QVERIFY(entry.is_regular_file());
        files.insert(entry.path().filename());
    }
    QCOMPARE(files, (std::set<fs::path>{"stuck_palette_vibrant.png", "next_palette_vibrant.png"}));
}

// The worker has checked for a cancel and started the entry, but the extractor has not yet
// begun (and cleared its own flag): a close confirmed at that very moment must return once
// the extraction has stopped at its first read, not after the whole film.
void RunHazardsTest::close_confirmed_as_an_extraction_begins_waits_for_no_frame() {
    HazardFixture f;
    auto video = std::make_shared<FakeVideo>();
    video->frame_count = FEATURE_FILM_FRAMES;
    f.script_videos(video);
    f.add({f.path("film.mp4"), f.path("sequel.mp4")});

    std::atomic<bool> held{false};
    std::atomic<bool> watchdog_fired{false};
    QObject::connect(&f.window, &MainWindow::worker_created, &f.window,
                     [&](ProcessingWorker* worker) {
                         QObject::connect(
                             worker, &ProcessingWorker::file_started, worker,
                             [&, worker](int) {
                                 held = true;
                                 // Wait here, between the check and the extraction, for the
                                 // close to cancel; the deadline only bounds a broken close.
                                 const auto deadline =
                                     std::chrono::steady_clock::now() + std::chrono::minutes(2);
                                 while (!worker->cancel_requested()) {
                                     if (std::chrono::steady_clock::now() > deadline) {
                                         watchdog_fired = true;
                                         return;
                                     }
                                     std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                 }
                             },
                             Qt::DirectConnection);
                     });
    f.window.generate_btn->click();
    QVERIFY(QTest::qWaitFor([&] { return held.load(); }, 120000));

    f.driver.expect(click_standard_button(QMessageBox::Yes));
    QVERIFY(f.window.close());
    QVERIFY(!watchdog_fired);
    QVERIFY2(video->reads.size() <= 1, qPrintable(QString::number(video->reads.size())));
    QCOMPARE(video->opens, 1);  // the first entry's one opening; the sequel never began
    QCOMPARE(video->open_sources, 0);
    QVERIFY(f.window.worker == nullptr);
    QCOMPARE(f.driver.seen().size(), 1);
}

// Headers that promise frames none of which decodes: the row shows the failure instead of
// the entry becoming an all-black palette.
void RunHazardsTest::a_video_without_one_readable_frame_fails_its_row() {
    HazardFixture f;
    auto video = std::make_shared<FakeVideo>();
    video->decodable_frames = 0;
    f.script_videos(video);
    f.add({f.path("claims.mp4")});
    QVERIFY(f.run());

    QCOMPARE(f.window.video_files[0].status, FileStatus::ERROR);
    QCOMPARE(f.window.file_queue->item(0)->text(),
             QStringLiteral("\u274C claims.mp4 - No frames could be read from video"));
    QCOMPARE(f.window.file_queue->item(0)->toolTip(), QString());
    QCOMPARE(f.window.status_label->text(),
             QStringLiteral("\u26A0\uFE0F Completed with 1 error(s). 0 palette(s) generated."));
    QVERIFY(!fs::exists(f.temp / "claims_palette_vibrant.png"));
    QVERIFY(f.driver.seen().isEmpty());
}

void RunHazardsTest::unread_frames_are_told_in_the_row_tooltip_data() {
    QTest::addColumn<bool>("truncated");
    QTest::newRow("AVI cut in half, its header still counting every frame") << true;
    QTest::newRow("clean clip") << false;
}

// The row's text stays as it always is; the tooltip says what the command line warns.
void RunHazardsTest::unread_frames_are_told_in_the_row_tooltip() {
    QFETCH(bool, truncated);
    HazardFixture f;
    const fs::path clip = f.temp / "clip.avi";
    write_flat_video(clip, RgbColor{30, 140, 90}, 96);
    if (truncated) {
        fs::resize_file(clip, fs::file_size(clip) / 2);
    }
    f.record_reports();
    f.add({display_text(clip)});
    f.driver.expect(click_standard_button(QMessageBox::Ok));
    QVERIFY(f.run());

    QCOMPARE(f.window.video_files[0].status, FileStatus::COMPLETE);
    QCOMPARE(f.window.file_queue->item(0)->text(), QStringLiteral("\u2705 clip.avi"));
    const std::optional<ExtractionReport> report = f.report_of(0);
    QVERIFY(report.has_value());
    const QString tooltip = f.window.file_queue->item(0)->toolTip();
    QCOMPARE(tooltip, extraction_warning(*report));
    QCOMPARE(report->all_frames_read(), !truncated);
    if (truncated) {
        QVERIFY2(tooltip.contains(QStringLiteral(" planned frames could not be read; wedges ")),
                 qPrintable(tooltip));
        QVERIFY(!report->empty_wedges.empty());
    }
    QCOMPARE(f.window.status_label->text(),
             QStringLiteral("\u2705 Completed! 1 palette(s) generated."));
    QCOMPARE(f.driver.seen().size(), 1);
    QCOMPARE(f.driver.seen()[0].title, QStringLiteral("Processing Complete"));
}

// A FIFO named like a video would keep a decoder waiting for a writer forever: the entry must
// fail and the run go on. Should the run hang, the watchdog writes to the FIFO to free it, and
// the test fails instead of hanging.
void RunHazardsTest::a_fifo_named_like_a_video_fails_its_entry() {
    HazardFixture f;
    const fs::path fifo = f.temp / "x.mp4";
    QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path clip = f.temp / "clip.avi";
    write_flat_video(clip, RgbColor{30, 140, 90}, 24);
    f.add({display_text(fifo), display_text(clip)});
    f.driver.expect(click_standard_button(QMessageBox::Ok));
    f.window.generate_btn->click();
    const bool ended = wait_for_idle(f.window, 60000);
    if (!ended) {
        // Give every reader that waits on the FIFO its end of file until the run is over.
        QVERIFY(QTest::qWaitFor(
            [&] {
                const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    ::close(fd);
                }
                return f.window.worker == nullptr;
            },
            120000));
    }
    QVERIFY2(ended, "the run hung on the FIFO");
    QCOMPARE(f.window.file_queue->item(0)->text(),
             QStringLiteral("\u274C x.mp4 - Could not open video file"));
    QCOMPARE(f.window.file_queue->item(1)->text(), QStringLiteral("\u2705 clip.avi"));
}

// "clip.mp4" and "clip.mkv" both make "clip_palette_vibrant.png": the second row fails, in this
// run and in the next, and the first one's palette stays as it was made.
void RunHazardsTest::a_video_whose_palette_an_earlier_one_has_fails_its_row() {
    HazardFixture f;
    auto video = std::make_shared<FakeVideo>();
    f.script_videos(video);
    // The entries whose extraction got under way, as the worker reported them.
    std::mutex mutex;
    std::set<int> scanned;
    QObject::connect(&f.window, &MainWindow::worker_created, &f.window,
                     [&](ProcessingWorker* worker) {
                         QObject::connect(
                             worker, &ProcessingWorker::file_progress, worker,
                             [&](int index, double) {
                                 const std::lock_guard lock(mutex);
                                 scanned.insert(index);
                             },
                             Qt::DirectConnection);
                     });
    f.add({f.path("clip.mp4"), f.path("clip.mkv")});
    f.driver.expect(click_standard_button(QMessageBox::Ok));
    QVERIFY(f.run());

    const QString clash = QStringLiteral("Its palette ") + f.path("clip_palette_vibrant.png") +
                          QStringLiteral(" would overwrite the palette of ") + f.path("clip.mp4");
    QCOMPARE(f.window.video_files[0].status, FileStatus::COMPLETE);
    QCOMPARE(f.window.video_files[1].status, FileStatus::ERROR);
    QCOMPARE(QString::fromStdString(f.window.video_files[1].error_message), clash);
    QCOMPARE(f.window.file_queue->item(1)->text(), QStringLiteral("\u274C clip.mkv - ") + clash);
    QCOMPARE(scanned, (std::set<int>{0}));
    const fs::path palette = f.temp / "clip_palette_vibrant.png";
    QVERIFY(fs::is_regular_file(palette));
    const auto made = fs::last_write_time(palette);
    const auto size = fs::file_size(palette);

    // The row is tried again with the next new file; the palette is still the first one's.
    f.add({f.path("other.mp4")});
    f.driver.expect(click_standard_button(QMessageBox::Ok));
    QVERIFY(f.run());
    QCOMPARE(f.window.video_files[1].status, FileStatus::ERROR);
    QCOMPARE(f.window.file_queue->item(1)->text(), QStringLiteral("\u274C clip.mkv - ") + clash);
    QCOMPARE(f.window.video_files[2].status, FileStatus::COMPLETE);
    QCOMPARE(scanned, (std::set<int>{0, 2}));
    QVERIFY(fs::last_write_time(palette) == made);
    QCOMPARE(fs::file_size(palette), size);
    QCOMPARE(f.window.status_label->text(),
             QStringLiteral("\u26A0\uFE0F Completed with 1 error(s). 2 palette(s) generated."));
}

// A file of a share that stops answering hangs in its opening (a FUSE share of the test's):
// its row fails once the read timeout has passed, and the good file after it, which the
// decoders' library would open behind the stuck opening's lock, completes its row.
void RunHazardsTest::a_file_stuck_in_its_opening_fails_only_its_own_row() {
    HungShare share;
    if (!share.failure().isEmpty()) {
        QSKIP(qPrintable(share.failure()));
    }
    HazardFixture f;
    MainWindowProbe::set_read_timeout(f.window, std::chrono::seconds(2));
    // The share takes no palette: they go into a folder of the test's.
    f.driver.expect(pick_folder(QString::fromStdString(f.temp.path().native())));
    f.window.output_combo->setCurrentIndex(1);
    write_flat_video(share.backing() / "stuck.avi", RgbColor{30, 140, 90}, 24);
    write_flat_video(f.temp / "good.avi", RgbColor{30, 140, 90}, 24);
    f.add({display_text(share.path() / "stuck.avi"), f.path("good.avi")});
    f.driver.expect(click_standard_button(QMessageBox::Ok));
    f.window.generate_btn->click();
    QVERIFY(wait_for_idle(f.window));

    QCOMPARE(f.window.video_files[0].status, FileStatus::ERROR);
    QCOMPARE(QString::fromStdString(f.window.video_files[0].error_message),
             QStringLiteral("No progress for 2 s; gave up on this video"));
    QCOMPARE(f.window.video_files[1].status, FileStatus::COMPLETE);
    QVERIFY(fs::is_regular_file(f.temp / "good_palette_vibrant.png"));
    QCOMPARE(f.window.output_paths, QStringList{f.path("good_palette_vibrant.png")});
    // The stuck reading is counted until its read comes back.
    QCOMPARE(running_given_up_threads(), 1);
    share.release();
    QTRY_COMPARE(running_given_up_threads(), 0);
}

QTEST_MAIN(RunHazardsTest)
#include "run_hazards_test.moc"
