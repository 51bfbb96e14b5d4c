// The program against a share that stops answering: a FUSE filesystem of the test's own whose
// reads of some files hang until the test lets them go on, as a hung network folder's reads
// hang in the kernel.

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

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

}  // namespace tondoreel::testing

QTEST_GUILESS_MAIN(tondoreel::testing::CliHungShareTest)
#include "cli_hung_share_test.moc"
