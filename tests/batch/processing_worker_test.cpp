#include "batch/processing_worker.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <system_error>
#include <thread>

#include "batch/extraction_warning.h"
#include "batch/given_up_threads.h"
#include "batch/name_text.h"
#include "batch/palette_clash.h"
#include "core/color/random_source.h"
#include "core/video/video_processor.h"
#include "fake_frame_source.h"
#include "test_video.h"
#include "worker_events.h"

namespace tondoreel {

// Reaches the run's extractor, to stop an extraction without the worker's own cancel.
struct ProcessingWorkerProbe {
    static void cancel_extractor_only(ProcessingWorker& worker) { worker._processor->cancel(); }
};

}  // namespace tondoreel

namespace tondoreel::testing {

namespace fs = std::filesystem;

namespace {

constexpr int RESOLUTION = 64;
constexpr int SHORT_CLIP_FRAMES = 12;
// Enough frames for the scan to report progress while it is still reading.
constexpr int LONG_CLIP_FRAMES = 400;
// The extractor's reading phase ends at 60 % of its work, 48 % of the entry's.
constexpr double END_OF_READING_PERCENT = 48.0;

const RgbColor CLIP_COLOR{200, 60, 30};
// The start of a generated 640 x 480 Matroska clip: its headers and part of its first frame.
constexpr std::uintmax_t MKV_HEADERS_ONLY_BYTES = 1885;

VideoFile entry(fs::path path, FileStatus status = FileStatus::PENDING) {
    VideoFile file;
    file.path = std::move(path);
    file.status = status;
    return file;
}

fs::path make_clip(const fs::path& path, int frames = SHORT_CLIP_FRAMES,
                   const std::string& fourcc = "MJPG") {
    write_flat_video(path, CLIP_COLOR, frames, {.fourcc = fourcc});
    return path;
}

struct WorkerSettings {
    std::optional<fs::path> output_folder;
    ProfileType profile = ProfileType::MEDIAN;
    int num_wedges = NUM_WEDGES;
    bool write_images = true;
    std::optional<std::uint64_t> seed = std::nullopt;
    std::chrono::milliseconds read_timeout = DEFAULT_READ_TIMEOUT;
};

std::unique_ptr<ProcessingWorker> make_worker(std::vector<VideoFile> files,
                                              const WorkerSettings& settings = {}) {
    return std::make_unique<ProcessingWorker>(
        plan_queue(files, RunSettings{.resolution = RESOLUTION,
                                      .output_folder = settings.output_folder,
                                      .transparent_bg = false,
                                      .profile_type = settings.profile,
                                      .cpu_limit = 1.0,
                                      .num_wedges = settings.num_wedges,
                                      .write_images = settings.write_images,
                                      .random_seed = settings.seed,
                                      .read_timeout = settings.read_timeout}));
}

void run_to_end(ProcessingWorker& worker) {
    worker.start();
    worker.wait();
}

// What a successful entry's percentages must look like: never decreasing, the extraction's
// share ending at exactly 80, then exactly `tail`. Empty when they do.
QString success_progress_problem(const std::vector<double>& percents,
                                 const std::vector<double>& tail = {85.0, 95.0, 100.0}) {
    if (percents.size() <= tail.size()) {
        return QStringLiteral("too few progress events: %1").arg(percents.size());
    }
    if (!std::is_sorted(percents.begin(), percents.end())) {
        return QStringLiteral("percentages decrease");
    }
    const std::size_t extraction_end = percents.size() - tail.size();
    if (percents[extraction_end - 1] != 80.0) {
        return QStringLiteral("extraction ends at %1").arg(percents[extraction_end - 1]);
    }
    if (!std::equal(tail.begin(), tail.end(), percents.begin() + extraction_end)) {
        return QStringLiteral("unexpected closing percentages");
    }
    return {};
}

std::vector<fs::path> files_in(const fs::path& folder) {
    std::vector<fs::path> names;
    for (const auto& item : fs::directory_iterator(folder)) {
        names.push_back(item.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool any_png_in(const fs::path& folder) {
    const auto names = files_in(folder);
    return std::any_of(names.begin(), names.end(),
                       [](const fs::path& n) { return n.extension() == ".png"; });
}

void write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string random_bytes(std::size_t count) {
    std::mt19937 gen(7);
    std::string bytes(count, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(gen() & 0xFF);
    }
    return bytes;
}

// A valid 1 x 1 PNG image.
const std::string TINY_PNG(
    "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0\x90wS\xde\0\0\0\x0cIDAT"
    "\x08\xd7\x63\xf8\xcf\xc0\0\0\x03\x01\x01\0\x18\xdd\x8d\xb0\0\0\0\0IEND\xae\x42\x60\x82",
    69);

// Short enough for tests, long enough that a busy machine never mistakes a working scripted
// decoder for a silent one.
constexpr std::chrono::seconds TEST_READ_TIMEOUT{1};

WorkerSettings quick_to_give_up() {
    WorkerSettings settings;
    settings.read_timeout = TEST_READ_TIMEOUT;
    return settings;
}

// Holds the decoder that calls `hold` inside that call, as a network folder that stopped
// answering would, until the test lets it go (at the latest when this object goes, so that no
// test leaves a thread stuck behind it for good).
class Silence {
public:
    Silence() = default;
    ~Silence() { let_go(); }
    Silence(const Silence&) = delete;
    Silence& operator=(const Silence&) = delete;

    // For the decoder's hooks: it copies what it shares, so it outlives this object.
    std::function<void()> hold() const {
        return [state = _state] {
            state->held = true;
            if (!state->freed) {
                state->free.tryAcquire(1, 120000);  // never hangs a broken test for good
            }
        };
    }
    bool held() const { return _state->held; }
    // Lets every holder go, however many hold.
    void let_go() {
        if (!_state->freed.exchange(true)) {
            _state->free.release(MAX_HOLDERS);
        }
    }

private:
    static constexpr int MAX_HOLDERS = 1 << 20;

    struct State {
        std::atomic<bool> held{false};
        std::atomic<bool> freed{false};
        QSemaphore free;
    };
    std::shared_ptr<State> _state = std::make_shared<State>();
};

// The entries of a folder of this process, as the system lists them (its threads, its open
// descriptors).
int entries_of(const char* folder) {
    int count = 0;
    for ([[maybe_unused]] const auto& item : fs::directory_iterator(folder)) {
        ++count;
    }
    return count;
}

}  // namespace

class ProcessingWorkerTest : public QObject {
    Q_OBJECT

private slots:
    void only_pending_entries_are_processed();
    void output_goes_to_the_chosen_folder_or_beside_the_video_data();
    void output_goes_to_the_chosen_folder_or_beside_the_video();
    void cancel_before_start_emits_only_all_completed();
    void cancel_racing_the_start_never_closes_an_entry();
    void cancel_as_an_extraction_begins_stops_it_before_any_read_data();
    void cancel_as_an_extraction_begins_stops_it_before_any_read();
    void cancel_during_extraction_ends_the_run_silently_data();
    void cancel_during_extraction_ends_the_run_silently();
    void cancel_during_render_or_save_lets_the_entry_finish_data();
    void cancel_during_render_or_save_lets_the_entry_finish();
    void unopenable_file_fails_and_the_batch_goes_on();
    void the_extractors_cancel_is_the_runs_stop();
    void unreadable_frames_fail_only_a_video_with_none_read_data();
    void unreadable_frames_fail_only_a_video_with_none_read();
    void hostile_files_never_stop_the_batch_data();
    void hostile_files_never_stop_the_batch();
    void unwritable_output_folder_fails_every_entry_data();
    void unwritable_output_folder_fails_every_entry();
    void output_folder_lost_mid_batch_fails_the_rest_unread_data();
    void output_folder_lost_mid_batch_fails_the_rest_unread();
    void folder_closed_to_the_user_fails_before_any_read_data();
    void folder_closed_to_the_user_fails_before_any_read();
    void videos_sharing_a_palette_keep_the_first_one_data();
    void videos_sharing_a_palette_keep_the_first_one();
    void colours_only_run_reports_colours_and_writes_nothing();
    void the_reader_learns_the_reads_through_the_watch();
    void a_seed_restarts_the_random_draws_at_every_video();
    void destroying_a_running_worker_stops_it();
    void known_colours_are_drawn_without_opening_the_video();
    void a_stop_abandons_a_save_only_when_the_run_says_so_data();
    void a_stop_abandons_a_save_only_when_the_run_says_so();
    void a_video_that_stops_answering_fails_alone_data();
    void a_video_that_stops_answering_fails_alone();
    void a_reading_that_keeps_answering_is_never_given_up_data();
    void a_reading_that_keeps_answering_is_never_given_up();
    void a_long_batch_leaves_no_thread_or_descriptor_behind();
    void a_share_that_stops_answering_costs_a_bounded_number_of_videos();
};

void ProcessingWorkerTest::only_pending_entries_are_processed() {
    TempDir dir;
    std::vector<VideoFile> files;
    const FileStatus statuses[] = {FileStatus::COMPLETE,  FileStatus::COMPLETE,
                                   FileStatus::PENDING,   FileStatus::ERROR,
                                   FileStatus::CANCELLED, FileStatus::PROCESSING};
    int n = 0;
    for (FileStatus status : statuses) {
        files.push_back(entry(make_clip(dir / ("clip" + std::to_string(n++) + ".avi")), status));
    }
    auto worker = make_worker(files);
    WorkerEventLog log(*worker);
    run_to_end(*worker);

    QCOMPARE(log.shape(), QStringLiteral("S2 P2 C2 R2 A"));
    const QString problem = success_progress_problem(log.percents(2));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(log.output_of(2), display_text(dir / "clip2_palette_median.png"));
    QVERIFY(fs::is_regular_file(dir / "clip2_palette_median.png"));
    QCOMPARE(static_cast<int>(files_in(dir.path()).size()), 7);  // six clips and one palette
    QCOMPARE(static_cast<int>(log.colors_of(2).size()), NUM_WEDGES);
}

void ProcessingWorkerTest::output_goes_to_the_chosen_folder_or_beside_the_video_data() {
    QTest::addColumn<bool>("chosen_folder");
    QTest::addColumn<int>("profile");
    QTest::addColumn<QString>("file_name");
    QTest::newRow("beside the video")
        << false << int(ProfileType::MEDIAN) << "my.clip_palette_median.png";
    QTest::newRow("chosen folder") << true << int(ProfileType::MODE) << "my.clip_palette_mode.png";
    QTest::newRow("vibrant") << false << int(ProfileType::VIBRANT) << "my.clip_palette_vibrant.png";
}

void ProcessingWorkerTest::output_goes_to_the_chosen_folder_or_beside_the_video() {
    QFETCH(bool, chosen_folder);
    QFETCH(int, profile);
    QFETCH(QString, file_name);
    TempDir videos;
    TempDir outputs;
    const fs::path video = make_clip(videos / "my.clip.avi");
    auto worker =
        make_worker({entry(video)},
                    {.output_folder = chosen_folder ? std::optional(outputs.path()) : std::nullopt,
                     .profile = static_cast<ProfileType>(profile)});
    WorkerEventLog log(*worker);
    run_to_end(*worker);

    QCOMPARE(log.shape(), QStringLiteral("S0 P0 C0 R0 A"));
    const fs::path expected =
        (chosen_folder ? outputs.path() : videos.path()) / display_path(file_name);
    QCOMPARE(log.output_of(0), display_text(expected));
    QVERIFY(fs::is_regular_file(expected));
    QCOMPARE(any_png_in(chosen_folder ? videos.path() : outputs.path()), false);
}

void ProcessingWorkerTest::cancel_before_start_emits_only_all_completed() {
    TempDir dir;
    auto worker = make_worker({entry(make_clip(dir / "a.avi")), entry(make_clip(dir / "b.avi"))});
    QSignalSpy started(worker.get(), &ProcessingWorker::file_started);
    QSignalSpy progress(worker.get(), &ProcessingWorker::file_progress);
    QSignalSpy completed(worker.get(), &ProcessingWorker::file_completed);
    QSignalSpy failed(worker.get(), &ProcessingWorker::file_error);
    QSignalSpy all_completed(worker.get(), &ProcessingWorker::all_completed);

    worker->cancel();
    worker->cancel();  // any number of times
    run_to_end(*worker);

    QCOMPARE(started.count(), 0);
    QCOMPARE(progress.count(), 0);
    QCOMPARE(completed.count(), 0);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(all_completed.count(), 1);
    QVERIFY(!any_png_in(dir.path()));
}

// Wherever the cancel lands (before the extractor exists, before its flag is cleared, in the
// middle of the scan, or after the scan when the entry may finish), the run stops after the
// first entry and never mistakes the cancel for a failure.
void ProcessingWorkerTest::cancel_racing_the_start_never_closes_an_entry() {
    TempDir dir;
    const fs::path first = make_clip(dir / "a.avi");
    const fs::path second = make_clip(dir / "b.avi");
    const QStringList allowed = {"A", "S0 A", "S0 P0 A", "S0 P0 C0 R0 A"};
    for (int round = 0; round < 20; ++round) {
        auto worker = make_worker({entry(first), entry(second)});
        WorkerEventLog log(*worker);
        worker->start();
        worker->cancel();
        worker->wait();
        QVERIFY2(allowed.contains(log.shape()), qPrintable(log.shape()));
    }
    QVERIFY(!fs::exists(dir / "b_palette_median.png"));
}

void ProcessingWorkerTest::cancel_as_an_extraction_begins_stops_it_before_any_read_data() {
    QTest::addColumn<bool>("before_the_extractor_resets");
    // The worker has checked its flag and started the entry; the extractor has not yet
    // cleared its own flag, which a cancel that lands now sets in vain.
    QTest::newRow("entry started") << true;
    // The extraction has begun and is reading the metadata.
    QTest::newRow("metadata being read") << false;
}

// A cancel that lands between the worker's check before an entry and the start of the
// extraction must stop that extraction at its first read, not after a whole film.
void ProcessingWorkerTest::cancel_as_an_extraction_begins_stops_it_before_any_read() {
    QFETCH(bool, before_the_extractor_resets);
    auto video = std::make_shared<FakeVideo>();
    video->frame_count = 24.0 * 60 * 90;  // a feature film: thousands of planned reads
    TempDir dir;
    auto worker = make_worker({entry(dir / "film.mp4"), entry(dir / "next.mp4")});
    worker->set_frame_source_factory(fake_factory(video));
    ProcessingWorker* w = worker.get();
    if (before_the_extractor_resets) {
        QObject::connect(
            w, &ProcessingWorker::file_started, w, [w](int) { w->cancel(); }, Qt::DirectConnection);
    } else {
        FakeVideo* v = video.get();
        v->on_open = [w, v] {
            if (v->opens == 1) {
                w->cancel();
            }
        };
    }
    WorkerEventLog log(*worker);
    run_to_end(*worker);

    QVERIFY2(video->reads.size() <= 1, qPrintable(QString::number(video->reads.size())));
    QCOMPARE(log.shape(), QStringLiteral("S0 A"));
    QCOMPARE(video->open_sources, 0);
    QVERIFY(!any_png_in(dir.path()));
}

void ProcessingWorkerTest::cancel_during_extraction_ends_the_run_silently_data() {
    QTest::addColumn<int>("frames");
    QTest::addColumn<bool>("while_reading");
    QTest::newRow("while reading") << LONG_CLIP_FRAMES << true;
    QTest::newRow("while reducing") << SHORT_CLIP_FRAMES << false;
}

void ProcessingWorkerTest::cancel_during_extraction_ends_the_run_silently() {
    QFETCH(int, frames);
    QFETCH(bool, while_reading);
    TempDir dir;
    auto worker =
        make_worker({entry(make_clip(dir / "a.avi", frames)), entry(make_clip(dir / "b.avi"))});
    WorkerEventLog log(*worker);
    ProcessingWorker* w = worker.get();
    QObject::connect(
        w, &ProcessingWorker::file_progress, w, [w](int, double) { w->cancel(); },
        Qt::DirectConnection);
    run_to_end(*worker);

    QCOMPARE(log.shape(), QStringLiteral("S0 P0 A"));
    const std::vector<double> percents = log.percents(0);
    QCOMPARE(percents.front() < END_OF_READING_PERCENT, while_reading);
    QVERIFY(percents.back() < 80.0);
    QVERIFY(!any_png_in(dir.path()));
}

void ProcessingWorkerTest::cancel_during_render_or_save_lets_the_entry_finish_data() {
    QTest::addColumn<double>("cancel_at");
    QTest::newRow("rendering") << 85.0;
    QTest::newRow("saving") << 95.0;
}

void ProcessingWorkerTest::cancel_during_render_or_save_lets_the_entry_finish() {
    QFETCH(double, cancel_at);
    TempDir dir;
    auto worker = make_worker({entry(make_clip(dir / "a.avi")), entry(make_clip(dir / "b.avi"))});
    WorkerEventLog log(*worker);
    ProcessingWorker* w = worker.get();
    QObject::connect(
        w, &ProcessingWorker::file_progress, w,
        [w, cancel_at](int, double percent) {
            if (percent == cancel_at) {
                w->cancel();
            }
        },
        Qt::DirectConnection);
    run_to_end(*worker);

    QCOMPARE(log.shape(), QStringLiteral("S0 P0 C0 R0 A"));
    const QString problem = success_progress_problem(log.percents(0));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(files_in(dir.path()),
             (std::vector<fs::path>{"a.avi", "a_palette_median.png", "b.avi"}));
}

void ProcessingWorkerTest::unopenable_file_fails_and_the_batch_goes_on() {
    TempDir dir;
    auto worker = make_worker({entry(dir / "missing.mp4"), entry(make_clip(dir / "b.avi"))});
    WorkerEventLog log(*worker);
    run_to_end(*worker);

    QCOMPARE(log.shape(), QStringLiteral("S0 E0 R0 S1 P1 C1 R1 A"));
    QCOMPARE(log.error_of(0), QStringLiteral("Could not open video file"));
    QVERIFY(fs::is_regular_file(dir / "b_palette_median.png"));
}

// An entry's extractor follows the run's stop: its own cancel, reached past the worker, ends the
// run as the worker's cancel does, silently, and is never mistaken for a video that gave no
// colours ("No colors extracted from video"). The cancel comes from inside the reading itself.
void ProcessingWorkerTest::the_extractors_cancel_is_the_runs_stop() {
    auto video = std::make_shared<FakeVideo>();
    TempDir dir;
    auto worker = make_worker({entry(dir / "a.avi"), entry(dir / "b.avi")});
    worker->set_frame_source_factory(fake_factory(video));
    ProcessingWorker* w = worker.get();
    FakeVideo* v = video.get();
    video->on_read = [w, v](std::int64_t frame) {
        if (v->opens == 1 && frame == 10) {  // the first video, before its first progress step
            ProcessingWorkerProbe::cancel_extractor_only(*w);
        }
    };
    WorkerEventLog log(*worker);
    run_to_end(*worker);

    QCOMPARE(log.shape(), QStringLiteral("S0 A"));
    QVERIFY(worker->cancel_requested());
    QVERIFY(!any_png_in(dir.path()));
}

void ProcessingWorkerTest::unreadable_frames_fail_only_a_video_with_none_read_data() {
    QTest::addColumn<qint64>("decodable_frames");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("expected_warning");
    // The scripted video claims 120 frames at 24 fps: each frame is read once and feeds three
    // wedges. Reads past `decodable_frames` fail.
    QTest::newRow("not a single frame")
        << qint64(0) << true
        << QStringLiteral(
               "120 of 120 planned frames could not be read; wedges 0\u2013359 are black");
    QTest::newRow("the first half")
        << qint64(60) << false
        << QStringLiteral(
               "60 of 120 planned frames could not be read; wedges 180\u2013359 are black");
    QTest::newRow("every frame") << std::numeric_limits<qint64>::max() << false << QString();
}

// A video whose headers promise frames that never decode: with nothing read it fails instead
// of becoming an all-black palette; with some frames read it keeps its black wedges and says
// which ones.
void ProcessingWorkerTest::unreadable_frames_fail_only_a_video_with_none_read() {
    QFETCH(qint64, decodable_frames);
    QFETCH(bool, fails);
    QFETCH(QString, expected_warning);
    auto video = std::make_shared<FakeVideo>();
    video->decodable_frames = decodable_frames;
    TempDir dir;
    auto worker = make_worker({entry(dir / "claims.mp4")});
    worker->set_frame_source_factory(fake_factory(video));
    std::vector<ExtractionReport> reports;
    QObject::connect(
        worker.get(), &ProcessingWorker::entry_finished, worker.get(),
        [&reports](int, const EntryResult& result) {
            if (result.report) {
                reports.push_back(*result.report);
            }
        },
        Qt::DirectConnection);
    WorkerEventLog log(*worker);
    run_to_end(*worker);

    QCOMPARE(log.shape(),
             fails ? QStringLiteral("S0 P0 E0 R0 A") : QStringLiteral("S0 P0 C0 R0 A"));
    QCOMPARE(static_cast<int>(reports.size()), 1);
    QCOMPARE(extraction_warning(reports[0]), expected_warning);
    if (fails) {
        QCOMPARE(log.error_of(0), QStringLiteral("No frames could be read from video"));
        QCOMPARE(reports[0].frames_read, 0);
        QVERIFY(!fs::exists(dir / "claims_palette_median.png"));
        return;
    }
    QVERIFY(fs::is_regular_file(dir / "claims_palette_median.png"));
    const WedgeColors colors = log.colors_of(0);
    for (int wedge = 0; wedge < NUM_WEDGES; ++wedge) {
        const bool empty = std::binary_search(reports[0].empty_wedges.begin(),
                                              reports[0].empty_wedges.end(), wedge);
        QCOMPARE(colors.at(static_cast<std::size_t>(wedge)) == (RgbColor{0, 0, 0}), empty);
    }
}

void ProcessingWorkerTest::hostile_files_never_stop_the_batch_data() {
    QTest::addColumn<QString>("kind");
    // The entry's error, or "<none>" when it must become a palette. Nothing that can never be
    // a video may succeed; only a file with real frames in it may.
    QTest::addColumn<QString>("expected_error");
    const QString unopenable = QStringLiteral("Could not open video file");
    const QString nothing_read = QStringLiteral("No frames could be read from video");
    QTest::newRow("zero bytes") << "zero bytes" << unopenable;
    QTest::newRow("text named .mp4") << "text named .mp4" << unopenable;
    QTest::newRow("png named .mp4") << "png named .mp4" << unopenable;
    // The writer puts the index after the frames: half a file has none.
    QTest::newRow("mp4 cut in half") << "mp4 cut in half" << unopenable;
    QTest::newRow("random bytes named .mkv") << "random bytes named .mkv" << unopenable;
    QTest::newRow("dangling link") << "dangling link" << unopenable;
    QTest::newRow("folder named .mov") << "folder named .mov" << unopenable;
    // Headers that open and promise frames, and not one whole frame after them.
    QTest::newRow("mkv cut after its headers") << "mkv cut after its headers" << nothing_read;
    // The header counts every frame; the first half are there and make the palette.
    QTest::newRow("avi cut in half") << "avi cut in half" << QString("<none>");
}

void ProcessingWorkerTest::hostile_files_never_stop_the_batch() {
    QFETCH(QString, kind);
    QFETCH(QString, expected_error);
    TempDir dir;
    fs::path hostile;
    if (kind == "zero bytes") {
        write_bytes(hostile = dir / "empty.mp4", "");
    } else if (kind == "text named .mp4") {
        write_bytes(hostile = dir / "notes.mp4", "not a video at all\n");
    } else if (kind == "png named .mp4") {
        write_bytes(hostile = dir / "picture.mp4", TINY_PNG);
    } else if (kind == "mp4 cut in half") {
        hostile = make_clip(dir / "cut.mp4", 48, "mp4v");
        fs::resize_file(hostile, fs::file_size(hostile) / 2);
    } else if (kind == "random bytes named .mkv") {
        write_bytes(hostile = dir / "noise.mkv", random_bytes(std::size_t{64} * 1024));
    } else if (kind == "dangling link") {
        fs::create_symlink(dir / "gone.mp4", hostile = dir / "link.mp4");
    } else if (kind == "folder named .mov") {
        fs::create_directory(hostile = dir / "Trip.mov");
    } else if (kind == "mkv cut after its headers") {
        // Frames far larger than the headers, so the cut leaves no frame whole.
        write_flat_video(hostile = dir / "cut.mkv", CLIP_COLOR, 48,
                         {.width = 640, .height = 480, .fourcc = "XVID"});
        fs::resize_file(hostile, MKV_HEADERS_ONLY_BYTES);
    } else {
        hostile = make_clip(dir / "half.avi", 96);
        fs::resize_file(hostile, fs::file_size(hostile) / 2);
    }
    auto worker = make_worker({entry(hostile), entry(make_clip(dir / "good.avi"))});
    WorkerEventLog log(*worker);
    run_to_end(*worker);

    const QString shape = log.shape();
    QVERIFY2(shape.startsWith("S0 ") && shape.endsWith(" S1 P1 C1 R1 A"), qPrintable(shape));
    QCOMPARE(log.error_of(0), expected_error);
    const bool succeeds = expected_error == "<none>";
    QCOMPARE(shape.contains("C0"), succeeds);
    QCOMPARE(fs::exists(dir / (hostile.stem().string() + "_palette_median.png")), succeeds);
    QVERIFY(fs::is_regular_file(dir / "good_palette_median.png"));
}

void ProcessingWorkerTest::unwritable_output_folder_fails_every_entry_data() {
    QTest::addColumn<QString>("folder_name");
    QTest::addColumn<int>("error_number");
    QTest::newRow("missing folder") << "missing" << ENOENT;
    QTest::newRow("a file, not a folder") << "plain_file" << ENOTDIR;
}

void ProcessingWorkerTest::unwritable_output_folder_fails_every_entry() {
    QFETCH(QString, folder_name);
    QFETCH(int, error_number);
    TempDir dir;
    write_bytes(dir / "plain_file", "x");
    const fs::path folder = dir / display_path(folder_name);
    auto worker = make_worker({entry(make_clip(dir / "a.avi")), entry(make_clip(dir / "b.avi"))},
                              {.output_folder = folder, .profile = ProfileType::MEDIAN});
    WorkerEventLog log(*worker);
    run_to_end(*worker);

    // Known before a frame is read: no progress at all.
    QCOMPARE(log.shape(), QStringLiteral("S0 E0 R0 S1 E1 R1 A"));
    const QString system_text =
        QString::fromStdString(std::generic_category().message(error_number));
    QVERIFY2(log.error_of(0).contains(system_text), qPrintable(log.error_of(0)));
    QVERIFY2(log.error_of(1).contains(system_text), qPrintable(log.error_of(1)));
    QVERIFY(!fs::exists(folder / "a_palette_median.png"));
    QCOMPARE(files_in(dir.path()), (std::vector<fs::path>{"a.avi", "b.avi", "plain_file"}));
}

void ProcessingWorkerTest::output_folder_lost_mid_batch_fails_the_rest_unread_data() {
    QTest::addColumn<bool>("replaced_by_a_file");
    QTest::addColumn<int>("error_number");
    QTest::newRow("removed") << false << ENOENT;
    QTest::newRow("replaced by a file") << true << ENOTDIR;
}

// Once the output folder is gone, every remaining entry fails at once with the message its
// save would have given, and none of their videos is read.
void ProcessingWorkerTest::output_folder_lost_mid_batch_fails_the_rest_unread() {
    QFETCH(bool, replaced_by_a_file);
    QFETCH(int, error_number);
    TempDir dir;
    const fs::path folder = dir / "palettes";
    fs::create_directory(folder);
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) {
        write_bytes(dir / name, "scripted");  // the check is made for videos that are there
    }
    auto video = std::make_shared<FakeVideo>();
    auto worker = make_worker({entry(dir / "a.mp4"), entry(dir / "b.mp4"), entry(dir / "c.mp4")},
                              {.output_folder = folder, .profile = ProfileType::MEDIAN});
    worker->set_frame_source_factory(fake_factory(video));
    std::size_t reads_of_the_first = 0;
    int opens_of_the_first = 0;
    QObject::connect(
        worker.get(), &ProcessingWorker::file_completed, worker.get(),
        [&](int) {
            reads_of_the_first = video->reads.size();
            opens_of_the_first = video->opens;
            fs::remove_all(folder);
            if (replaced_by_a_file) {
                write_bytes(folder, "x");
            }
        },
        Qt::DirectConnection);
    WorkerEventLog log(*worker);
    run_to_end(*worker);

    QCOMPARE(log.shape(), QStringLiteral("S0 P0 C0 R0 S1 E1 R1 S2 E2 R2 A"));
    QVERIFY(reads_of_the_first > 0);
    QCOMPARE(video->reads.size(), reads_of_the_first);
    QCOMPARE(video->opens, opens_of_the_first);
    const QString system_text =
        QString::fromStdString(std::generic_category().message(error_number));
    QCOMPARE(log.error_of(1),
             display_text(folder / "b_palette_median.png") + QStringLiteral(": ") + system_text);
    QCOMPARE(log.error_of(2),
             display_text(folder / "c_palette_median.png") + QStringLiteral(": ") + system_text);
}

void ProcessingWorkerTest::folder_closed_to_the_user_fails_before_any_read_data() {
    QTest::addColumn<bool>("palette_there");
    QTest::addColumn<QString>("expected");  // shape, then the error of entry 0
    QTest::newRow("no palette there yet")
        << false << "S0 E0 R0 A|%1/a_palette_median.png: Permission denied|unread";
    // The save writes such a palette in place: the check must let it through.
    QTest::newRow("its palette there and the user's") << true << "S0 P0 C0 R0 A|<none>|read";
}

// A folder this user may not create files in, as the superuser never meets it: the worker runs
// in a child process as user 65534.
void ProcessingWorkerTest::folder_closed_to_the_user_fails_before_any_read() {
    QFETCH(bool, palette_there);
    QFETCH(QString, expected);
    TempDir dir;
    fs::permissions(dir.path(), fs::perms(0755));
    const fs::path folder = dir / "locked";
    fs::create_directory(folder);
    const uid_t user = ::geteuid() == 0 ? 65534 : ::geteuid();
    if (palette_there) {
        write_bytes(folder / "a_palette_median.png", TINY_PNG);
        QCOMPARE(::chown((folder / "a_palette_median.png").c_str(), user, static_cast<gid_t>(-1)),
                 0);
    }
    fs::permissions(folder, fs::perms(0555));
    write_bytes(dir / "a.mp4", "scripted");
    int report[2];
    QCOMPARE(::pipe(report), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::close(report[0]);
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(user) != 0)) {
            ::_exit(3);
        }
        auto video = std::make_shared<FakeVideo>();
        auto worker = make_worker({entry(dir / "a.mp4")},
                                  {.output_folder = folder, .profile = ProfileType::MEDIAN});
        worker->set_frame_source_factory(fake_factory(video));
        WorkerEventLog log(*worker);
        run_to_end(*worker);
        const QByteArray seen =
            (log.shape() + "|" + log.error_of(0) + "|" + (video->reads.empty() ? "unread" : "read"))
                .toUtf8();
        const bool sent = ::write(report[1], seen.constData(),
                                  static_cast<std::size_t>(seen.size())) == seen.size();
        ::_exit(sent ? 0 : 4);
    }
    ::close(report[1]);
    QByteArray seen;
    char buffer[4096];
    for (ssize_t n = 0; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) {
        seen.append(buffer, n);
    }
    ::close(report[0]);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    fs::permissions(folder, fs::perms(0755));
    QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, qPrintable(QString::number(status)));
    QCOMPARE(QString::fromUtf8(seen), expected.replace("%1", display_text(folder)));
    if (palette_there) {
        const std::string palette = file_bytes(folder / "a_palette_median.png");
        QVERIFY(palette != TINY_PNG && palette.starts_with("\x89PNG"));
    } else {
        QVERIFY(!fs::exists(folder / "a_palette_median.png"));
    }
}

void ProcessingWorkerTest::videos_sharing_a_palette_keep_the_first_one_data() {
    QTest::addColumn<QStringList>("videos");  // in the folder; "done:" marks an entry done before
    QTest::addColumn<bool>("output_folder");  // one folder for every palette
    QTest::addColumn<bool>("write_images");
    QTest::addColumn<QString>("shape");
    QTest::newRow("two containers side by side")
        << QStringList{"clip.mp4", "clip.mkv"} << false << true << "S0 P0 C0 R0 S1 E1 R1 A";
    QTest::newRow("one name in two folders, one output folder")
        << QStringList{"h264.m4v", "sub1/h264.mkv"} << true << true << "S0 P0 C0 R0 S1 E1 R1 A";
    QTest::newRow("the same folder named two ways")
        << QStringList{"clip.mp4", "sub1/../clip.mov"} << false << true << "S0 P0 C0 R0 S1 E1 R1 A";
    QTest::newRow("an entry done before keeps its palette")
        << QStringList{"done:clip.mp4", "clip.mkv"} << false << true << "S1 E1 R1 A";
    QTest::newRow("colours only: no palette to share")
        << QStringList{"clip.mp4", "clip.mkv"} << false << false << "S0 P0 C0 R0 S1 P1 C1 R1 A";
}

// Palettes are named after the stem alone. A later video of the queue whose palette would be
// an earlier one's fails without being read, and the earlier palette stays as it was made.
void ProcessingWorkerTest::videos_sharing_a_palette_keep_the_first_one() {
    QFETCH(QStringList, videos);
    QFETCH(bool, output_folder);
    QFETCH(bool, write_images);
    QFETCH(QString, shape);
    TempDir dir;
    fs::create_directories(dir / "sub1");
    fs::create_directories(dir / "out");
    std::vector<VideoFile> files;
    for (QString name : videos) {
        const bool done = name.startsWith("done:");
        name.remove("done:");
        files.push_back(
            entry(dir / name.toStdString(), done ? FileStatus::COMPLETE : FileStatus::PENDING));
    }
    const fs::path first_palette = (output_folder ? dir / "out" : dir.path()) /
                                   (files[0].path.stem().string() + "_palette_median.png");
    if (files[0].status == FileStatus::COMPLETE) {
        write_bytes(first_palette, TINY_PNG);
    }
    auto video = std::make_shared<FakeVideo>();
    auto worker = make_worker(
        files, {.output_folder = output_folder ? std::optional(dir / "out") : std::nullopt,
                .profile = ProfileType::MEDIAN,
                .write_images = write_images});
    worker->set_frame_source_factory(fake_factory(video));
    std::string palette_before_the_second;
    int opens_before_the_second = -1;
    QObject::connect(
        worker.get(), &ProcessingWorker::file_started, worker.get(),
        [&](int index) {
            opens_before_the_second = video->opens;
            if (index == 1 && fs::exists(first_palette)) {
                palette_before_the_second = file_bytes(first_palette);
            }
        },
        Qt::DirectConnection);
    WorkerEventLog log(*worker);
    run_to_end(*worker);

    QCOMPARE(log.shape(), shape);
    if (!write_images) {
        QVERIFY(!any_png_in(dir.path()));
        return;
    }
    const QString error = log.error_of(1);
    QVERIFY2(error.contains(QStringLiteral("would overwrite the palette of ") +
                            display_text(files[0].path)),
             qPrintable(error));
    QVERIFY2(error.contains(display_text(first_palette.filename())), qPrintable(error));
    QCOMPARE(video->opens, opens_before_the_second);  // the second was never opened
    QVERIFY(!palette_before_the_second.empty());
    QCOMPARE(file_bytes(first_palette), palette_before_the_second);
}

void ProcessingWorkerTest::colours_only_run_reports_colours_and_writes_nothing() {
    TempDir dir;
    auto worker = make_worker({entry(make_clip(dir / "a.avi"))}, {.output_folder = {},
                                                                  .profile = ProfileType::MEDIAN,
                                                                  .num_wedges = 12,
                                                                  .write_images = false});
    WorkerEventLog log(*worker);
    run_to_end(*worker);

    QCOMPARE(log.shape(), QStringLiteral("S0 P0 C0 R0 A"));
    const QString problem = success_progress_problem(log.percents(0), {85.0, 100.0});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(log.output_of(0), QString());
    const WedgeColors colors = log.colors_of(0);
    QCOMPARE(static_cast<int>(colors.size()), 12);
    for (const RgbColor& c : colors) {  // a flat clip: every wedge near the clip's colour
        QVERIFY(std::abs(c.r - CLIP_COLOR.r) <= 8 && std::abs(c.g - CLIP_COLOR.g) <= 8 &&
                std::abs(c.b - CLIP_COLOR.b) <= 8);
    }
    QVERIFY(!any_png_in(dir.path()));
}

// The worker watches its reader through a wrapper of its own: the plan of reads must reach the
// reader through it, or no frame would ever be left undecoded in a run.
void ProcessingWorkerTest::the_reader_learns_the_reads_through_the_watch() {
    auto video = std::make_shared<FakeVideo>();
    TempDir dir;
    auto worker = make_worker({entry(dir / "film.mp4")}, {.output_folder = {},
                                                          .profile = ProfileType::MEDIAN,
                                                          .num_wedges = 12,
                                                          .write_images = false});
    worker->set_frame_source_factory(fake_factory(video));
    WorkerEventLog log(*worker);
    run_to_end(*worker);

    QCOMPARE(log.shape(), QStringLiteral("S0 P0 C0 R0 A"));
    QVERIFY(!video->planned_reads.empty());
    QCOMPARE(video->reads_before_plan, std::size_t{0});
    QVERIFY(video->planned_reads == video->reads);
}

// The window keeps the worker until its thread ends; should it let go early, the worker
// must stop and wait instead of destroying a running thread.
// Dominant draws its sample and its first centroids at random. With a seed, every video's
// extraction starts from it: the same clip twice in a run, and again in another run, gets the
// same colours, and another seed others (the clip is busy enough for the draws to show).
// Without one, each reading's generator starts from the system's entropy source.
void ProcessingWorkerTest::a_seed_restarts_the_random_draws_at_every_video() {
    TempDir dir;
    const fs::path clip = dir / "busy.avi";
    write_busy_video(clip, 48);
    constexpr int WEDGES = 24;
    const auto run_twice_over_the_clip = [&](std::optional<std::uint64_t> seed) {
        auto worker = make_worker({entry(clip), entry(clip)}, {.output_folder = std::nullopt,
                                                               .profile = ProfileType::DOMINANT,
                                                               .num_wedges = WEDGES,
                                                               .write_images = false,
                                                               .seed = seed});
        WorkerEventLog log(*worker);
        run_to_end(*worker);
        return std::pair{log.colors_of(0), log.colors_of(1)};
    };

    const auto [first, second] = run_twice_over_the_clip(42);
    QCOMPARE(static_cast<int>(first.size()), WEDGES);
    QCOMPARE(second, first);
    QCOMPARE(run_twice_over_the_clip(42).first, first);
    QVERIFY(run_twice_over_the_clip(43).first != first);

    // Unseeded, every reading draws from a generator of its own, seeded from the system.
    const auto [unseeded_first, unseeded_second] = run_twice_over_the_clip(std::nullopt);
    QVERIFY(unseeded_first != first);
    QVERIFY(unseeded_second != unseeded_first);
}

void ProcessingWorkerTest::destroying_a_running_worker_stops_it() {
    TempDir dir;
    auto worker = make_worker({entry(make_clip(dir / "a.avi", LONG_CLIP_FRAMES))});
    QSignalSpy all_completed(worker.get(), &ProcessingWorker::all_completed);
    worker->start();
    QSignalSpy* spy = &all_completed;
    worker.reset();
    QCOMPARE(spy->count(), 1);
    QVERIFY(!any_png_in(dir.path()));
}

// Entries whose colours are known are drawn as they are: their videos need not exist, they get
// no progress, and a palette name an earlier entry holds fails as it does for a scan.
void ProcessingWorkerTest::known_colours_are_drawn_without_opening_the_video() {
    TempDir dir;
    const WedgeColors colors{{10, 20, 30}, {200, 100, 0}, {0, 0, 255}};
    const auto known = [&](const char* video, bool queued = true) {
        return RunInput{.video = video,
                        .queued = queued,
                        .subfolder = std::nullopt,
                        .known = KnownColors{ProfileType::AVERAGE, colors}};
    };
    ProcessingWorker worker(
        plan_run({known("gone/clip.mp4"), known("elsewhere/clip.mkv"), known("x/done.mp4", false)},
                 {.resolution = RESOLUTION, .output_folder = dir.path()}));
    WorkerEventLog log(worker);
    run_to_end(worker);

    QCOMPARE(log.shape(), QStringLiteral("S0 C0 R0 S1 E1 R1 A"));
    const fs::path palette = dir / "clip_palette_average.png";
    QCOMPARE(log.output_of(0), display_text(palette));
    QCOMPARE(log.colors_of(0), colors);
    QCOMPARE(log.error_of(1),
             palette_clash_message(display_text(palette), QStringLiteral("gone/clip.mp4")));
    QCOMPARE(files_in(dir.path()), (std::vector<fs::path>{"clip_palette_average.png"}));
}

void ProcessingWorkerTest::a_stop_abandons_a_save_only_when_the_run_says_so_data() {
    QTest::addColumn<bool>("cancel_saves");
    QTest::addColumn<bool>("known_colours");
    QTest::addColumn<QString>("shape");
    QTest::newRow("window, scan") << false << false << "S0 P0 C0 R0 A";
    QTest::newRow("window, known colours") << false << true << "S0 C0 R0 A";
    QTest::newRow("command, scan") << true << false << "S0 P0 A";
    QTest::newRow("command, known colours") << true << true << "S0 A";
}

// A stop that arrives once the image is painted: the save completes, or leaves no file behind,
// as the run's settings say; either way no later entry starts.
void ProcessingWorkerTest::a_stop_abandons_a_save_only_when_the_run_says_so() {
    QFETCH(bool, cancel_saves);
    QFETCH(bool, known_colours);
    QFETCH(QString, shape);
    TempDir dir;
    std::vector<RunInput> inputs;
    for (const char* name : {"a.avi", "b.avi"}) {
        RunInput input{.video = make_clip(dir / name)};
        if (known_colours) {
            input.known = KnownColors{ProfileType::MEDIAN, WedgeColors(NUM_WEDGES, CLIP_COLOR)};
        }
        inputs.push_back(std::move(input));
    }
    const RunSettings settings{.resolution = RESOLUTION,
                               .output_folder = dir.path(),
                               .profile_type = ProfileType::MEDIAN,
                               .cpu_limit = 1.0,
                               .cancel_saves = cancel_saves};
    ProcessingWorker worker(plan_run(std::move(inputs), settings));
    ProcessingWorker* w = &worker;
    // Known colours report no progress: their stop comes as the entry starts.
    const auto stop_now = [w] { w->cancel(); };
    if (known_colours) {
        QObject::connect(w, &ProcessingWorker::file_started, w, stop_now, Qt::DirectConnection);
    } else {
        QObject::connect(
            w, &ProcessingWorker::file_progress, w,
            [w](int, double percent) {
                if (percent == 95.0) {
                    w->cancel();
                }
            },
            Qt::DirectConnection);
    }
    WorkerEventLog log(worker);
    run_to_end(worker);

    QCOMPARE(log.shape(), shape);
    QCOMPARE(fs::exists(dir / "a_palette_median.png"), !cancel_saves);
    QVERIFY(!fs::exists(dir / "b_palette_median.png"));
    QCOMPARE(files_in(dir.path()).size(), cancel_saves ? 2u : 3u);  // no temporary left
}

void ProcessingWorkerTest::a_video_that_stops_answering_fails_alone_data() {
    QTest::addColumn<bool>("in_a_read");  // else in its opening
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("shape");
    QTest::newRow("in its opening") << false << false << "S0 E0 R0 S1 P1 C1 R1 A";
    QTest::newRow("in a read, after progress") << true << false << "S0 P0 E0 R0 S1 P1 C1 R1 A";
    // A stop cannot reach the stuck call, but it wakes the wait for it: the run ends at once,
    // as any stopped run, with no closing event for the video.
    QTest::newRow("cancelled meanwhile") << false << true << "S0 A";
}

// The decoder of the first video stops answering for good, in its opening or in a read. Once
// the video has shown no sign of life for the read timeout the run gives up on it: it fails
// with a message that says so, and the next video is made as usual, by a decoder of its own.
// When the stuck call comes back at last, nothing more is heard of it.
void ProcessingWorkerTest::a_video_that_stops_answering_fails_alone() {
    QFETCH(bool, in_a_read);
    QFETCH(bool, cancel);
    QFETCH(QString, shape);
    TempDir dir;
    Silence silence;
    auto video = std::make_shared<FakeVideo>();
    // Every opening but the first video's comes after the first video is given up on.
    auto openings = std::make_shared<std::atomic<int>>(0);
    const std::function<void()> hold = silence.hold();
    if (in_a_read) {
        video->on_read = [openings, hold](std::int64_t frame) {
            if (*openings == 1 && frame == 90) {  // its one opening
                hold();
            }
        };
        video->on_open = [openings] { ++*openings; };
    } else {
        video->on_open = [openings, hold] {
            if (++*openings == 1) {
                hold();
            }
        };
    }
    // A stopped run does not wait for the read timeout: were it not woken by the stop, it would
    // wait for an hour.
    WorkerSettings settings = quick_to_give_up();
    if (cancel) {
        settings.read_timeout = std::chrono::hours(1);
    }
    auto worker = make_worker({entry(dir / "stuck.avi"), entry(dir / "next.avi")}, settings);
    worker->set_frame_source_factory(fake_factory(video));
    WorkerEventLog log(*worker);
    QSignalSpy all_completed(worker.get(), &ProcessingWorker::all_completed);
    worker->start();
    if (cancel) {
        QTRY_VERIFY(silence.held());
        worker->cancel();
    }
    QVERIFY(worker->wait(60000));
    QVERIFY(silence.held());

    QCOMPARE(log.shape(), shape);
    QVERIFY(!fs::exists(dir / "stuck_palette_median.png"));
    if (!cancel) {
        QCOMPARE(log.error_of(0), QStringLiteral("No progress for 1 s; gave up on this video"));
        QVERIFY(fs::is_regular_file(dir / "next_palette_median.png"));
    }
    QCOMPARE(running_given_up_threads(), 1);
    silence.let_go();
    // The forsaken reading comes back, stops at its next step and ends, unheard.
    QTRY_COMPARE(running_given_up_threads(), 0);
    QCOMPARE(log.shape(), shape);
    QCOMPARE(all_completed.count(), 1);
}

void ProcessingWorkerTest::a_reading_that_keeps_answering_is_never_given_up_data() {
    QTest::addColumn<bool>("slow_reads");
    QTest::addColumn<bool>("slow_listener");
    // Every read a fiftieth of the read timeout: the reading as a whole takes twice as long.
    QTest::newRow("reads slower than the timeout in all") << true << false;
    // The worker's listeners take longer than the timeout over one step: the reading goes on
    // meanwhile, and that time is not the video's silence.
    QTest::newRow("a listener slower than the timeout") << false << true;
}

// A reading that shows signs of life is never given up on, however long it takes as a whole.
void ProcessingWorkerTest::a_reading_that_keeps_answering_is_never_given_up() {
    QFETCH(bool, slow_reads);
    QFETCH(bool, slow_listener);
    TempDir dir;
    auto video = std::make_shared<FakeVideo>();  // 120 frames, each read once
    if (slow_reads) {
        video->on_read = [](std::int64_t) { std::this_thread::sleep_for(TEST_READ_TIMEOUT / 50); };
    }
    auto worker = make_worker({entry(dir / "a.avi")}, quick_to_give_up());
    worker->set_frame_source_factory(fake_factory(video));
    if (slow_listener) {
        QObject::connect(
            worker.get(), &ProcessingWorker::file_progress, worker.get(),
            [held = false](int, double) mutable {
                if (!held) {
                    held = true;
                    std::this_thread::sleep_for(TEST_READ_TIMEOUT * 2);
                }
            },
            Qt::DirectConnection);
    }
    WorkerEventLog log(*worker);
    run_to_end(*worker);

    QCOMPARE(log.shape(), QStringLiteral("S0 P0 C0 R0 A"));
    const QString problem = success_progress_problem(log.percents(0));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(video->reads.size(), std::size_t{120});
    QVERIFY(fs::is_regular_file(dir / "a_palette_median.png"));
}
// Every video gets a reading thread of its own, which ends with its video: a run of many videos
// leaves as many threads and descriptors as a run of a few.
void ProcessingWorkerTest::a_long_batch_leaves_no_thread_or_descriptor_behind() {
    TempDir dir;
    const auto run_colours_of = [&](int videos) {
        std::vector<VideoFile> files;
        for (int i = 0; i < videos; ++i) {
            files.push_back(entry(dir / ("v" + std::to_string(i) + ".avi")));
        }
        WorkerSettings settings;
        settings.write_images = false;
        auto worker = make_worker(files, settings);
        worker->set_frame_source_factory(fake_factory(std::make_shared<FakeVideo>()));
        WorkerEventLog log(*worker);
        run_to_end(*worker);
        return log.events().size();
    };
    run_colours_of(3);  // whatever the first run starts for good, the second finds there
    const int threads = entries_of("/proc/self/task");
    const int descriptors = entries_of("/proc/self/fd");

    QVERIFY(run_colours_of(200) > 200 * 3);
    // A finished thread may take a moment to leave the list.
    QTRY_COMPARE(entries_of("/proc/self/task"), threads);
    QCOMPARE(entries_of("/proc/self/fd"), descriptors);
}

// Where the file system of `folder` is mounted, found by walking up while the device stays the
// same (the worker reads the mount table instead).
fs::path mount_point_by_walking_up(const fs::path& folder) {
    const fs::path start = fs::canonical(folder);
    const auto device = [](const fs::path& path) {
        struct stat status {};
        return ::stat(path.c_str(), &status) == 0 ? status.st_dev : dev_t{};
    };
    fs::path mount = start;
    while (mount.has_relative_path() && device(mount.parent_path()) == device(start)) {
        mount = mount.parent_path();
    }
    return mount;
}

// Every video of one share stops answering in its opening, each in a folder of its own, as a
// library with a folder per film on a share that hung: the run gives up on three of them, fails
// the rest of the share at once without reading them, whatever their folders, and makes the
// video of another share. Thirty stuck videos cost the threads and descriptors that three cost.
void ProcessingWorkerTest::a_share_that_stops_answering_costs_a_bounded_number_of_videos() {
    TempDir dir;
    const QString given_up = QStringLiteral("No progress for 1 s; gave up on this video");
    const QString not_read =
        QStringLiteral("Not read: 3 videos on its share (%1) stopped answering")
            .arg(display_text(mount_point_by_walking_up(dir.path())));
    // /proc is a file system of its own on every Linux system, and the scripted videos need no
    // files: a video there stands for one of another share.
    const fs::path elsewhere = "/proc/tondoreel-test-elsewhere/next.avi";
    // `at_most`: counts to wait for, when given (a finished thread may take a moment to leave
    // the list).
    const auto run_with_stuck = [&](int stuck, std::pair<int, int> at_most) {
        Silence silence;
        auto video = std::make_shared<FakeVideo>();
        const std::function<void()> hold = silence.hold();
        video->on_open_path = [hold, elsewhere](const fs::path& path) {
            if (path != elsewhere) {
                hold();
                // Back at last, it fails before touching the scripted video the others share.
                throw std::runtime_error("came back");
            }
        };
        std::vector<VideoFile> files;
        files.reserve(static_cast<std::size_t>(stuck) + 2);
        for (int i = 0; i < stuck; ++i) {
            files.push_back(entry(dir / ("film " + std::to_string(i)) / "v.avi"));
        }
        files.push_back(entry(dir / "another" / "folder" / "w.avi"));
        files.push_back(entry(elsewhere));
        WorkerSettings settings = quick_to_give_up();
        settings.write_images = false;
        auto worker = make_worker(files, settings);
        worker->set_frame_source_factory(fake_factory(video));
        WorkerEventLog log(*worker);
        run_to_end(*worker);

        const int entries = stuck + 2;
        for (int i = 0; i < entries - 1; ++i) {
            const QString expected = i < GIVE_UP_LIMIT_PER_SHARE ? given_up : not_read;
            if (log.error_of(i) != expected) {
                qWarning() << "entry" << i << "of" << stuck << ":" << log.error_of(i);
                return std::pair{-1, -1};
            }
        }
        if (!log.shape().endsWith(QStringLiteral("S%1 P%1 C%1 R%1 A").arg(entries - 1))) {
            qWarning() << log.shape();
            return std::pair{-1, -1};
        }
        // The readings given up on are still held in their opening.
        // Whether they come down to `at_most` is the caller's check, on the counts returned.
        [[maybe_unused]] const bool settled =
            at_most.first == 0 || QTest::qWaitFor(
                                      [&] {
                                          return entries_of("/proc/self/task") <= at_most.first &&
                                                 entries_of("/proc/self/fd") <= at_most.second;
                                      },
                                      10000);
        const std::pair counts{entries_of("/proc/self/task"), entries_of("/proc/self/fd")};
        if (running_given_up_threads() != GIVE_UP_LIMIT_PER_SHARE) {
            return std::pair{-1, -1};
        }
        silence.let_go();
        if (!QTest::qWaitFor([] { return running_given_up_threads() == 0; }, 60000)) {
            return std::pair{-1, -1};
        }
        return counts;
    };
    const std::pair few = run_with_stuck(GIVE_UP_LIMIT_PER_SHARE, {0, 0});
    QVERIFY(few.first > 0);
    const std::pair many = run_with_stuck(30, few);
    QVERIFY2(many.first > 0 && many.first <= few.first, qPrintable(QString::number(many.first)));
    QVERIFY2(many.second <= few.second, qPrintable(QString::number(many.second)));
}

}  // namespace tondoreel::testing

QTEST_GUILESS_MAIN(tondoreel::testing::ProcessingWorkerTest)
#include "processing_worker_test.moc"
