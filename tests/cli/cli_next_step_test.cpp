// Messages that give the next step: a folder whose videos are all in its sub-folders says that
// -R takes them in, and an interrupted run says how far it came and that --skip-existing
// resumes it. Every earlier line stays as it was; these lines come beside them.
#include <QDir>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <filesystem>

#include "program_runs.h"
#include "temp_dir.h"

using namespace tondoreel::testing;
namespace fs = std::filesystem;

class CliNextStepTest : public QObject {
    Q_OBJECT

private slots:
    void a_folder_of_folders_suggests_recursion_data();
    void a_folder_of_folders_suggests_recursion();
    void an_interrupt_tells_how_to_resume();
};

void CliNextStepTest::a_folder_of_folders_suggests_recursion_data() {
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("hint");
    QTest::newRow("videos one folder down") << "Comedy/a.avi" << true;
    QTest::newRow("videos three folders down") << "Comedy/1990s/Rewatch/a.avi" << true;
    QTest::newRow("only other files below") << "Comedy/notes.txt" << false;
    QTest::newRow("nothing at all") << "" << false;
}

void CliNextStepTest::a_folder_of_folders_suggests_recursion() {
    QFETCH(QString, layout);
    QFETCH(bool, hint);
    TempDir dir;
    const fs::path films = dir / "Films";
    fs::create_directories(films);
    if (!layout.isEmpty()) {
        const fs::path file = films / layout.toStdString();
        fs::create_directories(file.parent_path());
        if (file.extension() == ".avi") {
            make_clip(file);
        } else {
            QFile(text(file)).open(QIODevice::WriteOnly);
        }
    }
    const QString folder = text(films);
    const QByteArray failure = folder.toUtf8() + ": No supported video files in folder\n";
    const QByteArray suggestion =
        folder.toUtf8() + ": its sub-folders hold videos: add -R (--recursive) to process them\n";

    const Result plain = run({folder});
    QCOMPARE(plain.exit_code, 1);
    QCOMPARE(plain.err, hint ? failure + suggestion : failure);

    // JSON keeps its one line; -q keeps the failure alone.
    const Result json = run({"--json", folder});
    const QList<QJsonObject> lines = json_lines(json.out);
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines[0].value("error").toString(),
             QStringLiteral("No supported video files in folder"));
    QCOMPARE(run({"-q", folder}).err, failure);

    if (hint) {
        // The suggestion, followed.
        const Result recursive = run({"-R", "-r", "64", folder});
        QCOMPARE(recursive.exit_code, 0);
        QVERIFY2(!recursive.err.contains("sub-folders"), recursive.err.constData());
    }
}

void CliNextStepTest::an_interrupt_tells_how_to_resume() {
    TempDir dir;
    QStringList arguments{"--cpu", "25", "-r", "64"};
    for (const char* clip : {"1.avi", "2.avi", "3.avi"}) {
        arguments << text(make_clip(dir / clip, 600));
    }
    QProcess process;
    prepare(process, arguments);
    process.setReadChannel(QProcess::StandardError);
    process.start();
    QByteArray err;
    // Once the second video has started, the first one's palette is there.
    while (!err.contains("[2/3]") && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(-1);
        err += process.readAllStandardError();
    }
    QVERIFY2(err.contains("[2/3]"), err.constData());
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    process.waitForFinished(-1);
    err += process.readAllStandardError();
    QCOMPARE(process.exitCode(), 130);

    int made = 0;
    for (const char* palette :
         {"1_palette_vibrant.png", "2_palette_vibrant.png", "3_palette_vibrant.png"}) {
        made += fs::exists(dir / palette) ? 1 : 0;
    }
    QVERIFY(made >= 1 && made < 3);
    const QByteArray hint = QByteArray::number(made) +
                            " of 3 videos done. To resume, run the same command with "
                            "--skip-existing: it skips the palettes already made.\n";
    QVERIFY2(err.endsWith(hint + "Cancelled\n"), err.constData());

    // Resumed as it says: the palettes made are skipped, the rest made.
    const Result resumed = run(QStringList{"--skip-existing"} + arguments);
    QCOMPARE(resumed.exit_code, 0);
    QCOMPARE(resumed.out.count("(already there, skipped)"), made);
    for (const char* palette :
         {"1_palette_vibrant.png", "2_palette_vibrant.png", "3_palette_vibrant.png"}) {
        QVERIFY(fs::exists(dir / palette));
    }
}

QTEST_GUILESS_MAIN(CliNextStepTest)
#include "cli_next_step_test.moc"
