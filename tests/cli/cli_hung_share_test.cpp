// The program against a share that stops answering: a FUSE filesystem of the test's own whose
// reads of some files hang until the test lets them go on, as a hung network folder's reads
// hang in the kernel.

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <algorithm>
#include <climits>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <system_error>

#include "core/video/libav_frame_source.h"
#include "ffmpeg_fixtures.h"
#include "hung_share.h"
#include "program_runs.h"
#include "test_video.h"

namespace tondoreel::testing {

namespace fs = std::filesystem;

namespace {

// Bounds a run that might hang; far above what any of these runs needs.
constexpr int WATCHDOG_MS = 120000;

int threads_of(qint64 pid) {
    const fs::path tasks = fs::path("/proc") / std::to_string(pid) / "task";
    std::error_code gone;
    return static_cast<int>(std::distance(fs::directory_iterator(tasks, gone), {}));
}

// A process with a thread inside a read that the kernel never answers cannot end: it has done
// its work once it has written `lines` lines of results, and ends once the share answers.
// `while_held`, when given, is called with the process's id at that moment.
Result run_until_answered(HungShare& share, const QStringList& arguments, int lines,
                          const std::function<void(qint64)>& while_held = {}) {
    QProcess process;
    prepare(process, arguments);
    process.start();
    QByteArray out;
    while (out.count('\n') < lines && process.state() != QProcess::NotRunning) {
        if (!process.waitForReadyRead(WATCHDOG_MS)) {
            break;
        }
        out += process.readAllStandardOutput();
    }
    if (while_held) {
        while_held(process.processId());
    }
    share.release();
    if (!process.waitForFinished(WATCHDOG_MS)) {
        process.kill();
        process.waitForFinished(-1);
    }
    out += process.readAllStandardOutput();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, out,
            process.readAllStandardError()};
}

}  // namespace

class CliHungShareTest : public QObject {
    Q_OBJECT

private slots:
    void a_file_stuck_in_its_opening_costs_itself_alone();
    void a_hung_share_costs_three_videos_and_fails_the_rest_at_once_data();
    void a_hung_share_costs_three_videos_and_fails_the_rest_at_once();
    void a_seed_holds_across_a_reading_given_up_on();
    void a_file_stuck_late_in_its_opening_costs_itself_alone_data();
    void a_file_stuck_late_in_its_opening_costs_itself_alone();
};

// The decoders' library opens files one at a time, behind one lock of the process; a file
// whose first read never returns must not hold it, or every later video waits behind it and
// fails too.
void CliHungShareTest::a_file_stuck_in_its_opening_costs_itself_alone() {
    HungShare share;
    if (!share.failure().isEmpty()) {
        QSKIP(qPrintable(share.failure()));
    }
    TempDir local;
    make_clip(share.backing() / "stuck.avi");
    make_clip(share.backing() / "on the share.avi");
    const QStringList good = {text(make_clip(local / "a.avi")),
                              text(share.path() / "on the share.avi"),
                              text(make_clip(local / "c.avi"))};
    const QString stuck = text(share.path() / "stuck.avi");

    const Result result = run_until_answered(
        share,
        QStringList{"--colors-only", "-q", "--wedges", "4", "--read-timeout", "2", stuck} + good,
        4);

    QCOMPARE(result.exit_code, 1);
    const QString failure = QStringLiteral("No progress for 2 s; gave up on this video");
    QCOMPARE(result.err, (stuck + ": " + failure + "\n").toUtf8());
    const QList<QJsonObject> lines = json_lines(result.out);
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0]["video"].toString(), stuck);
    QCOMPARE(lines[0]["error"].toString(), failure);
    for (int i = 1; i < 4; ++i) {
        QCOMPARE(lines[i]["video"].toString(), good[i - 1]);
        QCOMPARE(lines[i]["colors"].toArray().size(), 4);
    }
}

// Every video of the share hangs, all in one folder or each in a folder of its own (a library
// with a folder per film, some deeper down): the run gives up on three of them, reads none of
// the others (they fail at once, each with its own line, naming the share) and makes the video
// that lives elsewhere. Every video is accounted for, in the output and in the exit status, and
// ten stuck films hold no more threads than three, however many each holds.
void CliHungShareTest::a_hung_share_costs_three_videos_and_fails_the_rest_at_once_data() {
    QTest::addColumn<bool>("folder_per_film");
    QTest::addColumn<bool>("mid_film");
    QTest::addColumn<bool>("through_link");
    QTest::newRow("one folder") << false << false << false;
    QTest::newRow("a folder per film") << true << false << false;
    // Each film answers its first half: its reading hangs with its decoders open, their
    // threads with it.
    QTest::newRow("a folder per film, hung mid-film") << true << true << false;
    // The films are named through a link that lies beside the video elsewhere: their share is
    // the one the link leads to, and the video elsewhere is still read.
    QTest::newRow("a folder per film, through a link") << true << false << true;
}

void CliHungShareTest::a_hung_share_costs_three_videos_and_fails_the_rest_at_once() {
    QFETCH(bool, folder_per_film);
    QFETCH(bool, mid_film);
    QFETCH(bool, through_link);
    if (const HungShare share; !share.failure().isEmpty()) {
        QSKIP(qPrintable(share.failure()));
    }
    TempDir local;
    const QString elsewhere = text(make_clip(local / "elsewhere.avi"));
    // A minute of H.264 with its index first, so that opening it reads only its beginning.
    const fs::path film_source = local / "film.mp4";
    if (mid_film &&
        !run_ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=320x240:r=24:d=60", "-c:v", "libx264",
                     "-pix_fmt", "yuv420p", "-movflags", "+faststart", film_source.string()})) {
        QSKIP("ffmpeg is not installed");
    }
    // What is wrong with the films' lines, if anything; `while_held` sees the process once it
    // has written them.
    const auto run_films = [&](int films, const std::function<void(qint64)>& while_held) {
        HungShare share;
        if (!share.failure().isEmpty()) {
            return share.failure();
        }
        const fs::path named = through_link ? local / "link to the share" : share.path();
        if (through_link) {
            fs::remove(named);
            fs::create_directory_symlink(share.path(), named);
        }
        QStringList arguments{"--colors-only", "-q", "--wedges", "4", "--read-timeout", "1"};
        for (int i = 0; i < films; ++i) {
            const std::string number = std::to_string(i);
            const std::string name = mid_film ? "midway.mp4" : "stuck.avi";
            const fs::path film = !folder_per_film ? fs::path(number).concat(" " + name)
                                  : i % 2 == 0     ? fs::path("film " + number) / name
                                                   : fs::path("films") / number / "x" / name;
            fs::create_directories((share.backing() / film).parent_path());
            if (mid_film) {
                fs::copy_file(film_source, share.backing() / film);
            } else {
                make_clip(share.backing() / film);
            }
            arguments << text(named / film);
        }
        arguments << elsewhere;
        const Result result = run_until_answered(share, arguments, films + 1, while_held);
        const int hung = share.hung_files();
        QString problem;
        if (result.exit_code != 1 || hung != 3) {
            problem = QStringLiteral("status %1, %2 files hung").arg(result.exit_code).arg(hung);
        }
        const QList<QJsonObject> lines = json_lines(result.out);
        const QString not_read =
            QStringLiteral("Not read: 3 videos on its share (%1) stopped answering")
                .arg(text(share.path()));
        for (int i = 0; i < films && problem.isEmpty(); ++i) {
            const QString expected =
                i < 3 ? QStringLiteral("No progress for 1 s; gave up on this video") : not_read;
            if (lines.value(i)["video"].toString() != arguments[6 + i] ||
                lines.value(i)["error"].toString() != expected ||
                !result.err.contains((arguments[6 + i] + ": " + expected + "\n").toUtf8())) {
                problem = QStringLiteral("line %1: %2").arg(i).arg(QString::fromUtf8(result.out));
            }
        }
        if (problem.isEmpty() &&
            (lines.size() != films + 1 || lines.value(films)["colors"].toArray().size() != 4)) {
            problem = QStringLiteral("the video elsewhere: %1").arg(QString::fromUtf8(result.out));
        }
        return problem;
    };
    // A thread that is ending may still be listed for a moment: the fewest seen in a second.
    int three_threads = INT_MAX;
    const auto three = run_films(3, [&](qint64 pid) {
        for (int i = 0; i < 20; ++i) {
            three_threads = std::min(three_threads, threads_of(pid));
            QTest::qWait(50);
        }
    });
    QVERIFY2(three.isEmpty(), qPrintable(three));
    if (mid_film) {
        // Whatever the machine's processors: each stuck reading holds its decoder's threads and
        // a few of its own (18 in all here, on 15 processors), beside the few of the process.
        constexpr int PROCESS_THREADS = 8;
        constexpr int STUCK_READING_THREADS = MAX_DECODER_THREADS + 4;
        QVERIFY2(three_threads <= PROCESS_THREADS + 3 * STUCK_READING_THREADS,
                 qPrintable(QString::number(three_threads)));
    }
    int ten_threads = 0;
    const auto ten = run_films(10, [&](qint64 pid) {
        // Whether it came down in time is the check below, on the count it ended with.
        [[maybe_unused]] const bool settled = QTest::qWaitFor(
            [&] { return (ten_threads = threads_of(pid)) <= three_threads; }, 10000);
    });
    QVERIFY2(ten.isEmpty(), qPrintable(ten));
    QVERIFY2(
        ten_threads <= three_threads,
        qPrintable(
            QStringLiteral("%1 threads, %2 with three films").arg(ten_threads).arg(three_threads)));
}

// A reading given up on comes back in the middle of the next video's: it must not touch that
// video's random draws. The next video (on the share too, its reading held until the first
// is given up on) gets the colours it gets alone with the same seed.
void CliHungShareTest::a_seed_holds_across_a_reading_given_up_on() {
    HungShare share;
    if (!share.failure().isEmpty()) {
        QSKIP(qPrintable(share.failure()));
    }
    TempDir local;
    write_busy_video(share.backing() / "stuck first.avi", 48);
    write_busy_video(share.backing() / "stuck next.avi", 48, {}, 2);
    const fs::path alone = local / "next.avi";
    fs::copy_file(share.backing() / "stuck next.avi", alone);
    const QStringList options{"--colors-only",  "-q", "-p",     "dominant",
                              "--wedges",       "24", "--seed", "7",
                              "--read-timeout", "5"};
    const Result expected = run(options + QStringList{text(alone)});
    QCOMPARE(expected.exit_code, 0);

    QProcess process;
    prepare(process, options + QStringList{text(share.path() / "stuck first.avi"),
                                           text(share.path() / "stuck next.avi")});
    process.start();
    // The first reading is given up on and the next one hangs in its turn: both come back now,
    // the first in the middle of the next one's reading.
    QVERIFY(share.wait_for_hung_reads(2));
    share.release();
    QVERIFY(process.waitForFinished(WATCHDOG_MS));
    const QList<QJsonObject> lines = json_lines(process.readAllStandardOutput());
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0]["error"].toString(),
             QStringLiteral("No progress for 5 s; gave up on this video"));
    QCOMPARE(lines[1]["colors"], json_lines(expected.out).value(0)["colors"]);
}

// An MP4 whose index comes at its end (ffmpeg's default, and many cameras'), on a share that
// answers its first 64 KiB and then stops: the opening reads the header, seeks to the index and
// hangs there, inside the demuxer. Nothing of the process is held meanwhile, so every healthy
// video after it is read, and none is blamed for it.
void CliHungShareTest::a_file_stuck_late_in_its_opening_costs_itself_alone_data() {
    QTest::addColumn<QStringList>("encoding");
    QTest::newRow("SDR H.264") << QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "1"};
    QTest::newRow("HDR10 HEVC") << QStringList{
        "-c:v",
        "libx265",
        "-pix_fmt",
        "yuv420p10le",
        "-x265-params",
        "log-level=none:keyint=1:colorprim=bt2020:transfer=smpte2084:colormatrix=bt2020nc"};
}

void CliHungShareTest::a_file_stuck_late_in_its_opening_costs_itself_alone() {
    QFETCH(QStringList, encoding);
    HungShare share;
    if (!share.failure().isEmpty()) {
        QSKIP(qPrintable(share.failure()));
    }
    const fs::path stuck_file = share.backing() / "index at the end hangs late.mp4";
    std::vector<std::string> args = {"-f", "lavfi", "-i", "testsrc2=s=320x180:r=24:d=4"};
    for (const QString& a : encoding) {
        args.push_back(a.toStdString());
    }
    args.push_back(stuck_file.string());
    if (!run_ffmpeg(args)) {
        QSKIP("ffmpeg is not installed");
    }
    std::ifstream in(stuck_file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    QVERIFY2(bytes.rfind("moov") > std::size_t{128} * 1024,
             "the index must lie past what the share answers");

    TempDir local;
    const QString stuck = text(share.path() / stuck_file.filename());
    QStringList good;
    for (int i = 0; i < 6; ++i) {
        good << text(make_clip(local / ("healthy " + std::to_string(i) + ".avi")));
    }
    const Result result = run_until_answered(
        share,
        QStringList{"--colors-only", "-q", "--wedges", "4", "--read-timeout", "2", stuck} + good,
        7);

    QCOMPARE(share.hung_files(), 1);
    QCOMPARE(result.exit_code, 1);
    const QString failure = QStringLiteral("No progress for 2 s; gave up on this video");
    QCOMPARE(result.err, (stuck + ": " + failure + "\n").toUtf8());
    const QList<QJsonObject> lines = json_lines(result.out);
    QCOMPARE(lines.size(), 7);
    QCOMPARE(lines[0]["error"].toString(), failure);
    for (int i = 1; i < 7; ++i) {
        QCOMPARE(lines[i]["video"].toString(), good[i - 1]);
        QCOMPARE(lines[i]["colors"].toArray().size(), 4);
    }
}

}  // namespace tondoreel::testing

QTEST_GUILESS_MAIN(tondoreel::testing::CliHungShareTest)
#include "cli_hung_share_test.moc"
