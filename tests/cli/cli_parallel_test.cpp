// A batch spread over processes by GNU parallel, one `tondoreel` per video, the way
// docs/batch.md describes it: interrupted half-way, resumed with --skip-existing, and checked
// against a plain sequential run.

#include <signal.h>
#include <unistd.h>

#include <QImage>
#include <QJsonObject>
#include <QTest>
#include <QThread>

#include "program_runs.h"
#include "test_video.h"

namespace tondoreel::testing {

namespace fs = std::filesystem;

namespace {

constexpr int CLIPS = 5;
// Long enough, at the lowest CPU limit, that the batch is still running when interrupted.
constexpr int CLIP_FRAMES = 240;

bool has_palette(const fs::path& folder) {
    for (const auto& item : fs::directory_iterator(folder)) {
        if (item.path().extension() == ".png") {
            return true;
        }
    }
    return false;
}

// `parallel` running the program once per clip, in a process group of its own so that the
// whole group can be interrupted as Ctrl-C in a terminal would.
void start_parallel(QProcess& process, const QStringList& options, const QStringList& clips) {
    process.setProgram(QStringLiteral(PARALLEL_PROGRAM));
    process.setArguments(QStringList{"--will-cite", "-j", "2", TONDOREEL_PROGRAM} + options +
                         QStringList{"--", "{}", ":::"} + clips);
    process.setChildProcessModifier([] { ::setsid(); });
    process.start();
}

}  // namespace

class CliParallelTest : public QObject {
    Q_OBJECT

private slots:
    void interrupted_and_resumed_batch_matches_a_sequential_run();
};

void CliParallelTest::interrupted_and_resumed_batch_matches_a_sequential_run() {
    TempDir videos;
    TempDir sequential;
    TempDir spread;
    QStringList clips;
    for (int i = 0; i < CLIPS; ++i) {
        const std::uint8_t level = static_cast<std::uint8_t>(40 * i);
        std::vector<RgbColor> frames;
        frames.reserve(CLIP_FRAMES);
        for (int f = 0; f < CLIP_FRAMES; ++f) {
            frames.push_back(
                {level, static_cast<std::uint8_t>(f), static_cast<std::uint8_t>(255 - level)});
        }
        const fs::path clip = videos / ("clip " + std::to_string(i) + ".avi");
        write_flat_video(clip, frames);
        clips << text(clip);
    }
    const QStringList options{"--json", "-q", "--cpu", "25", "-r", "256", "--wedges", "60"};

    const Result reference = run(options + QStringList{"-o", text(sequential.path())} + clips);
    QCOMPARE(reference.exit_code, 0);

    QProcess first;
    start_parallel(first, options + QStringList{"-o", text(spread.path())}, clips);
    while (!has_palette(spread.path()) && !first.waitForFinished(20)) {
    }
    ::kill(-static_cast<pid_t>(first.processId()), SIGINT);
    first.waitForFinished(-1);
    // Whatever was interrupted left no partial file or temporary behind.
    for (const auto& item : fs::directory_iterator(spread.path())) {
        QVERIFY2(is_png(item.path()), item.path().c_str());
    }

    QProcess resumed;
    start_parallel(resumed, options + QStringList{"--skip-existing", "-o", text(spread.path())},
                   clips);
    resumed.waitForFinished(-1);
    QCOMPARE(resumed.exitStatus(), QProcess::NormalExit);
    QCOMPARE(resumed.exitCode(), 0);

    // One line per video, skipped or made, and every palette as the sequential run made it.
    const QList<QJsonObject> lines = json_lines(resumed.readAllStandardOutput());
    QCOMPARE(lines.size(), CLIPS);
    QStringList named;
    for (const QJsonObject& line : lines) {
        QVERIFY(!line.contains("error"));
        named << line["video"].toString();
    }
    named.sort();
    QCOMPARE(named, clips);
    QCOMPARE(names_in(spread.path()), names_in(sequential.path()));
    for (const std::string& name : names_in(sequential.path())) {
        QCOMPARE(file_bytes(spread / name), file_bytes(sequential / name));
        QImage image;
        QVERIFY2(image.load(QString::fromStdString((spread / name).native())), name.c_str());
        QCOMPARE(image.width(), 256);
    }
}

}  // namespace tondoreel::testing

QTEST_GUILESS_MAIN(tondoreel::testing::CliParallelTest)
#include "cli_parallel_test.moc"
