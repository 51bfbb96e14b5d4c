#include "batch/processing_worker.h"

#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <system_error>

#include "batch/path_text.h"
#include "core/video/video_processor.h"
#include "test_video.h"
#include "worker_events.h"

namespace tondoreel {

// Reaches the run's extractor, to stop an extraction without the worker's own cancel.
struct ProcessingWorkerProbe {
    static void cancel_extractor_only(ProcessingWorker& worker) {
        worker._processor.load()->cancel();
    }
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
};

std::unique_ptr<ProcessingWorker> make_worker(std::vector<VideoFile> files,
                                              const WorkerSettings& settings = {}) {
    return std::make_unique<ProcessingWorker>(std::move(files),
                                              RunSettings{.resolution = RESOLUTION,
                                                          .output_folder = settings.output_folder,
                                                          .transparent_bg = false,
                                                          .profile_type = settings.profile,
                                                          .cpu_limit = 1.0,
                                                          .num_wedges = settings.num_wedges,
                                                          .write_images = settings.write_images});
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

}  // namespace

class ProcessingWorkerTest : public QObject {
    Q_OBJECT

private slots:
    void only_pending_entries_are_processed();
    void output_goes_to_the_chosen_folder_or_beside_the_video_data();
    void output_goes_to_the_chosen_folder_or_beside_the_video();
    void cancel_before_start_emits_only_all_completed();
    void cancel_racing_the_start_never_closes_an_entry();
    void cancel_during_extraction_ends_the_run_silently_data();
    void cancel_during_extraction_ends_the_run_silently();
    void cancel_during_render_or_save_lets_the_entry_finish_data();
    void cancel_during_render_or_save_lets_the_entry_finish();
    void unopenable_file_fails_and_the_batch_goes_on();
    void empty_colour_list_without_cancel_is_a_failure();
    void hostile_files_never_stop_the_batch_data();
    void hostile_files_never_stop_the_batch();
    void unwritable_output_folder_fails_every_entry_data();
    void unwritable_output_folder_fails_every_entry();
    void same_stem_from_two_containers_shares_one_output();
    void colours_only_run_reports_colours_and_writes_nothing();
    void destroying_a_running_worker_stops_it();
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

    QCOMPARE(log.shape(), QStringLiteral("S2 P2 K2 P2 C2 A"));
    const QString problem = success_progress_problem(log.percents(2));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(log.output_of(2), path_to_text(dir / "clip2_palette_median.png"));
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

    QCOMPARE(log.shape(), QStringLiteral("S0 P0 K0 P0 C0 A"));
    const fs::path expected =
        (chosen_folder ? outputs.path() : videos.path()) / path_from_text(file_name);
    QCOMPARE(log.output_of(0), path_to_text(expected));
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
    const QStringList allowed = {"A", "S0 A", "S0 P0 A", "S0 P0 K0 P0 C0 A"};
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

    QCOMPARE(log.shape(), QStringLiteral("S0 P0 K0 P0 C0 A"));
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

    QCOMPARE(log.shape(), QStringLiteral("S0 E0 S1 P1 K1 P1 C1 A"));
    QCOMPARE(log.error_of(0), QStringLiteral("Could not open video file"));
    QVERIFY(fs::is_regular_file(dir / "b_palette_median.png"));
}

// An extraction that ends with no colours although nobody cancelled the run is a failure of
// that file, not a silent stop, and the next file is processed as usual.
void ProcessingWorkerTest::empty_colour_list_without_cancel_is_a_failure() {
    TempDir dir;
    auto worker = make_worker(
        {entry(make_clip(dir / "a.avi", LONG_CLIP_FRAMES)), entry(make_clip(dir / "b.avi"))});
    WorkerEventLog log(*worker);
    ProcessingWorker* w = worker.get();
    QObject::connect(
        w, &ProcessingWorker::file_progress, w,
        [w](int index, double) {
            if (index == 0) {
                ProcessingWorkerProbe::cancel_extractor_only(*w);
            }
        },
        Qt::DirectConnection);
    run_to_end(*worker);

    QCOMPARE(log.shape(), QStringLiteral("S0 P0 E0 S1 P1 K1 P1 C1 A"));
    QCOMPARE(log.error_of(0), QStringLiteral("No colors extracted from video"));
    QVERIFY(!fs::exists(dir / "a_palette_median.png"));
    QVERIFY(fs::is_regular_file(dir / "b_palette_median.png"));
}

void ProcessingWorkerTest::hostile_files_never_stop_the_batch_data() {
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"zero bytes", "text named .mp4", "png named .mp4", "truncated mp4",
                             "random bytes named .mkv", "dangling link", "folder named .mov"}) {
        QTest::newRow(kind) << QString::fromLatin1(kind);
    }
}

void ProcessingWorkerTest::hostile_files_never_stop_the_batch() {
    QFETCH(QString, kind);
    TempDir dir;
    fs::path hostile;
    if (kind == "zero bytes") {
        write_bytes(hostile = dir / "empty.mp4", "");
    } else if (kind == "text named .mp4") {
        write_bytes(hostile = dir / "notes.mp4", "not a video at all\n");
    } else if (kind == "png named .mp4") {
        write_bytes(hostile = dir / "picture.mp4", TINY_PNG);
    } else if (kind == "truncated mp4") {
        hostile = make_clip(dir / "cut.mp4", 48, "mp4v");
        fs::resize_file(hostile, fs::file_size(hostile) / 2);
    } else if (kind == "random bytes named .mkv") {
        write_bytes(hostile = dir / "noise.mkv", random_bytes(64 * 1024));
    } else if (kind == "dangling link") {
        fs::create_symlink(dir / "gone.mp4", hostile = dir / "link.mp4");
    } else {
        fs::create_directory(hostile = dir / "Trip.mov");
    }
    auto worker = make_worker({entry(hostile), entry(make_clip(dir / "good.avi"))});
    WorkerEventLog log(*worker);
    run_to_end(*worker);

    const QString shape = log.shape();
    QVERIFY2(shape.startsWith("S0 ") && shape.endsWith(" S1 P1 K1 P1 C1 A"), qPrintable(shape));
    const bool failed = shape.contains("E0");
    QVERIFY2(failed != shape.contains("C0"), qPrintable(shape));
    if (failed) {
        QVERIFY(!log.error_of(0).isEmpty());
    }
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
    const fs::path folder = dir / path_from_text(folder_name);
    auto worker = make_worker({entry(make_clip(dir / "a.avi")), entry(make_clip(dir / "b.avi"))},
                              {.output_folder = folder, .profile = ProfileType::MEDIAN});
    WorkerEventLog log(*worker);
    run_to_end(*worker);

    QCOMPARE(log.shape(), QStringLiteral("S0 P0 K0 P0 E0 S1 P1 K1 P1 E1 A"));
    const QString system_text =
        QString::fromStdString(std::generic_category().message(error_number));
    QVERIFY2(log.error_of(0).contains(system_text), qPrintable(log.error_of(0)));
    QVERIFY2(log.error_of(1).contains(system_text), qPrintable(log.error_of(1)));
    QVERIFY(!fs::exists(folder / "a_palette_median.png"));
    QCOMPARE(files_in(dir.path()), (std::vector<fs::path>{"a.avi", "b.avi", "plain_file"}));
}

void ProcessingWorkerTest::same_stem_from_two_containers_shares_one_output() {
    TempDir dir;
    auto worker = make_worker({entry(make_clip(dir / "a.mp4", SHORT_CLIP_FRAMES, "mp4v")),
                               entry(make_clip(dir / "a.mov", SHORT_CLIP_FRAMES, "mp4v"))},
                              {.output_folder = std::nullopt, .profile = ProfileType::VIBRANT});
    WorkerEventLog log(*worker);
    run_to_end(*worker);

    QCOMPARE(log.shape(), QStringLiteral("S0 P0 K0 P0 C0 S1 P1 K1 P1 C1 A"));
    QCOMPARE(log.output_of(0), path_to_text(dir / "a_palette_vibrant.png"));
    QCOMPARE(log.output_of(1), log.output_of(0));
    QCOMPARE(files_in(dir.path()),
             (std::vector<fs::path>{"a.mov", "a.mp4", "a_palette_vibrant.png"}));
}

void ProcessingWorkerTest::colours_only_run_reports_colours_and_writes_nothing() {
    TempDir dir;
    auto worker = make_worker({entry(make_clip(dir / "a.avi"))}, {.output_folder = {},
                                                                  .profile = ProfileType::MEDIAN,
                                                                  .num_wedges = 12,
                                                                  .write_images = false});
    WorkerEventLog log(*worker);
    run_to_end(*worker);

    QCOMPARE(log.shape(), QStringLiteral("S0 P0 K0 P0 C0 A"));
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

// The window keeps the worker until its thread ends; should it let go early, the worker
// must stop and wait instead of destroying a running thread.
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

}  // namespace tondoreel::testing

QTEST_GUILESS_MAIN(tondoreel::testing::ProcessingWorkerTest)
#include "processing_worker_test.moc"
