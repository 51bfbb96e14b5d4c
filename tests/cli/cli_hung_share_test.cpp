// The program against a share that stops answering: a FUSE filesystem of the test's own whose
// reads of some files hang until the test lets them go on, as a hung network folder's reads
// hang in the kernel.

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <fstream>
#include <iterator>

#include "ffmpeg_fixtures.h"
#include "hung_share.h"
#include "program_runs.h"
#include "test_video.h"

namespace tondoreel::testing {

namespace fs = std::filesystem;

namespace {

// Bounds a run that might hang; far above what any of these runs needs.
constexpr int WATCHDOG_MS = 120000;

// A process with a thread inside a read that the kernel never answers cannot end: it has done
// its work once it has written `lines` lines of results, and ends once the share answers.
Result run_until_answered(HungShare& share, const QStringList& arguments, int lines) {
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
    void a_hung_folder_costs_three_videos_and_fails_the_rest_at_once();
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

// Every video of a folder of the share hangs: the run gives up on three of them, reads none of
// the others (they fail at once, each with its own line) and makes the video that lives
// elsewhere. Every video is accounted for, in the output and in the exit status.
void CliHungShareTest::a_hung_folder_costs_three_videos_and_fails_the_rest_at_once() {
    HungShare share;
    if (!share.failure().isEmpty()) {
        QSKIP(qPrintable(share.failure()));
    }
    TempDir local;
    constexpr int STUCK = 12;
    QStringList arguments{"--colors-only", "-q", "--wedges", "4", "--read-timeout", "1"};
    for (int i = 0; i < STUCK; ++i) {
        const std::string name = "stuck " + std::to_string(i) + ".avi";
        make_clip(share.backing() / name);
        arguments << text(share.path() / name);
    }
    arguments << text(make_clip(local / "elsewhere.avi"));

    const Result result = run_until_answered(share, arguments, STUCK + 1);

    QCOMPARE(result.exit_code, 1);
    QCOMPARE(share.hung_files(), 3);  // the others were never read
    const QList<QJsonObject> lines = json_lines(result.out);
    QCOMPARE(lines.size(), STUCK + 1);
    for (int i = 0; i < STUCK; ++i) {
        QCOMPARE(lines[i]["video"].toString(), arguments[6 + i]);
        QCOMPARE(lines[i]["error"].toString(),
                 i < 3 ? QStringLiteral("No progress for 1 s; gave up on this video")
                       : QStringLiteral("Not read: 3 videos of its folder stopped answering"));
        QVERIFY(result.err.contains(
            (arguments[6 + i] + ": " + lines[i]["error"].toString() + "\n").toUtf8()));
    }
    QCOMPARE(lines[STUCK]["colors"].toArray().size(), 4);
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
