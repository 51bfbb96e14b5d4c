// The program against names and surroundings that try to break it: control characters and
// bytes that are not UTF-8 in names, results nobody can receive, damaged video files whose
// libraries want to talk.

#include <sys/stat.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <cstdlib>
#include <fstream>

#include "program_runs.h"
#include "test_video.h"

namespace tondoreel::testing {

namespace fs = std::filesystem;

namespace {

// Bounds a run that might hang; far above what any of these runs needs.
constexpr int WATCHDOG_MS = 120000;

// The bytes a JSON string stands for, reading the lone surrogates U+DC80..U+DCFF as the bytes
// of a name that is not UTF-8 (the documented escape).
std::string name_bytes(const QString& text) {
    std::string bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit >= 0xDC80 && unit <= 0xDCFF) {
            bytes += static_cast<char>(unit - 0xDC00);
        } else {
            const qsizetype length = QChar::isHighSurrogate(unit) ? 2 : 1;
            bytes += text.sliced(i, length).toStdString();
            i += length - 1;
        }
    }
    return bytes;
}

QByteArray bytes_of(const std::string& text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// Runs the program with its standard output on `target`: "/dev/full", or "closed pipe" for a
// pipe whose reader has already gone.
Result run_with_output(const QStringList& arguments, const QString& target) {
    int pipe_fds[2] = {-1, -1};
    QProcess process;
    prepare(process, arguments);
    if (target == "closed pipe" && ::pipe(pipe_fds) == 0) {
        ::close(pipe_fds[0]);
        const int writer = pipe_fds[1];
        process.setChildProcessModifier([writer] { ::dup2(writer, STDOUT_FILENO); });
    } else {
        process.setStandardOutputFile(target);
    }
    process.start();
    process.waitForFinished(-1);
    if (pipe_fds[1] >= 0) {
        ::close(pipe_fds[1]);
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            {},
            process.readAllStandardError()};
}

}  // namespace

class CliHostileInputTest : public QObject {
    Q_OBJECT

private slots:
    void names_are_escaped_in_text_and_kept_in_json_data();
    void names_are_escaped_in_text_and_kept_in_json();
    void folder_runs_name_the_real_paths_in_json();
    void results_that_cannot_be_written_fail_the_run_data();
    void results_that_cannot_be_written_fail_the_run();
    void failure_lines_say_why_a_file_did_not_open_data();
    void failure_lines_say_why_a_file_did_not_open();
    void a_pipe_named_like_a_video_fails_alone();
    void a_name_that_looks_like_a_protocol_is_a_file();
    void library_messages_stay_off_the_terminal_data();
    void library_messages_stay_off_the_terminal();
};

void CliHostileInputTest::names_are_escaped_in_text_and_kept_in_json_data() {
    QTest::addColumn<QByteArray>("name");  // the video's file name, without ".avi"
    QTest::addColumn<QString>("shown");    // how text output shows it
    QTest::newRow("line feed") << QByteArray("two\nlines") << "two\\nlines";
    QTest::newRow("escape sequences") << QByteArray("\x1b[2J\x1b[31mred") << "\\x1b[2J\\x1b[31mred";
    QTest::newRow("carriage return, tab, backspace")
        << QByteArray("over\rwrite\t\b") << "over\\rwrite\\t\\x08";
    QTest::newRow("delete") << QByteArray("del\x7f") << "del\\x7f";
    QTest::newRow("bytes that are not UTF-8") << QByteArray("bad\xff\xfe") << "bad\\xff\\xfe";
    QTest::newRow("cut UTF-8 sequence") << QByteArray("cut\xe2\x82") << "cut\\xe2\\x82";
    QTest::newRow("C1 control") << QByteArray("csi\xc2\x9b") << "csi\\u009b";
    QTest::newRow("right-to-left override") << QByteArray("rtl\xe2\x80\xaegpj") << "rtl\\u202egpj";
    QTest::newRow("plain UTF-8 stays") << QByteArray("Ünï 東京 🎬") << "Ünï 東京 🎬";
}

void CliHostileInputTest::names_are_escaped_in_text_and_kept_in_json() {
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    TempDir dir;
    const std::string folder = dir.path().native();
    const std::string video = folder + "/" + name.toStdString() + ".avi";
    const std::string missing = folder + "/" + name.toStdString() + "_missing.mp4";
    make_clip(video);
    const std::string palette = folder + "/" + name.toStdString() + "_palette_vibrant.png";
    const QString shown_video = QString::fromStdString(folder) + "/" + shown + ".avi";
    const QString shown_missing = QString::fromStdString(folder) + "/" + shown + "_missing.mp4";
    const QString shown_palette =
        QString::fromStdString(folder) + "/" + shown + "_palette_vibrant.png";

    const Result text_run = run_raw({"-r", "64", "--", video, missing});
    QCOMPARE(text_run.exit_code, 1);
    QVERIFY(is_png(palette));
    QCOMPARE(QString::fromUtf8(text_run.out), shown_video + " -> " + shown_palette + "\n");
    QCOMPARE(QString::fromUtf8(text_run.err), "[1/2] " + shown_video + "\n[2/2] " + shown_missing +
                                                  "\n" + shown_missing +
                                                  ": Could not open video file (No such file or "
                                                  "directory)\n");

    const Result json_run = run_raw({"--json", "-r", "64", "--", video, missing});
    QCOMPARE(json_run.exit_code, 1);
    const QList<QJsonObject> lines = json_lines(json_run.out);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(bytes_of(name_bytes(lines[0]["video"].toString())), bytes_of(video));
    QCOMPARE(bytes_of(name_bytes(lines[0]["output"].toString())), bytes_of(palette));
    QCOMPARE(bytes_of(name_bytes(lines[1]["video"].toString())), bytes_of(missing));
    QCOMPARE(lines[1]["error"].toString(), QStringLiteral("Could not open video file"));
}

void CliHostileInputTest::folder_runs_name_the_real_paths_in_json() {
    TempDir dir;
    const std::string video = dir.path().native() + "/bad\xff name.avi";
    make_clip(video);
    const Result result = run_raw({"--json", "-r", "64", dir.path().native()});

    QCOMPARE(result.exit_code, 0);
    const QList<QJsonObject> lines = json_lines(result.out);
    QCOMPARE(lines.size(), 1);
    QCOMPARE(bytes_of(name_bytes(lines[0]["video"].toString())), bytes_of(video));
    const std::string output = name_bytes(lines[0]["output"].toString());
    QVERIFY2(is_png(output), output.c_str());
    // The documented escape: the stray byte as \udcff in the JSON text itself.
    QVERIFY(result.out.contains("bad\\udcff name.avi"));
}

void CliHostileInputTest::results_that_cannot_be_written_fail_the_run_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("palettes");  // whether the palettes are still made
    QTest::newRow("colours to a full disc") << QStringList{"--colors-only"} << "/dev/full"
                                            << "No space left on device" << false;
    QTest::newRow("colours to a reader that has gone")
        << QStringList{"--colors-only"} << "closed pipe"
        << "Broken pipe" << false;
    QTest::newRow("JSON lines to a full disc") << QStringList{"--json"} << "/dev/full"
                                               << "No space left on device" << true;
    QTest::newRow("JSON lines to a reader that has gone") << QStringList{"--json"} << "closed pipe"
                                                          << "Broken pipe" << true;
    QTest::newRow("result lines to a full disc") << QStringList{} << "/dev/full"
                                                 << "No space left on device" << true;
    QTest::newRow("help to a full disc") << QStringList{"--help"} << "/dev/full"
                                         << "No space left on device" << false;
}

void CliHostileInputTest::results_that_cannot_be_written_fail_the_run() {
    QFETCH(QStringList, options);
    QFETCH(QString, target);
    QFETCH(QString, reason);
    QFETCH(bool, palettes);
    TempDir dir;
    QStringList arguments = options + QStringList{"-r", "64", "--wedges", "8"};
    for (const char* clip : {"a.avi", "b.avi", "c.avi"}) {
        arguments << text(make_clip(dir / clip));
    }
    const Result result = run_with_output(arguments, target);

    QCOMPARE(result.exit_code, 1);
    const QByteArray message = "tondoreel: Could not write the results: " + reason.toUtf8() + "\n";
    QCOMPARE(result.err.count(message), 1);
    QVERIFY(!result.err.contains("Cancelled"));
    if (palettes) {
        for (const char* palette :
             {"a_palette_vibrant.png", "b_palette_vibrant.png", "c_palette_vibrant.png"}) {
            QVERIFY2(is_png(dir / palette), palette);
        }
    } else {
        QCOMPARE(names_in(dir.path()), (std::vector<std::string>{"a.avi", "b.avi", "c.avi"}));
    }
}

void CliHostileInputTest::failure_lines_say_why_a_file_did_not_open_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");  // what follows "PATH: " on standard error
    QTest::newRow("missing") << "%DIR%/missing.mp4"
                             << "Could not open video file (No such file or directory)";
    QTest::newRow("dangling link") << "%DIR%/dangling.mp4"
                                   << "Could not open video file (No such file or directory)";
    QTest::newRow("device") << "/dev/null"
                            << "Could not open video file (not a regular file)";
    // The decoder gives no reason for what it cannot read: the message alone.
    QTest::newRow("empty file") << "%DIR%/empty.mp4"
                                << "Could not open video file";
}

// The message stays the one every front end shows, and JSON keeps it as it is; the line on
// standard error adds why, with or without --verbose.
void CliHostileInputTest::failure_lines_say_why_a_file_did_not_open() {
    QFETCH(QString, name);
    QFETCH(QString, shown);
    TempDir dir;
    fs::create_symlink(dir / "gone.mp4", dir / "dangling.mp4");
    std::ofstream(dir / "empty.mp4").close();
    const QString video = name.replace("%DIR%", text(dir.path()));

    const Result plain = run({"-q", video});
    QCOMPARE(plain.exit_code, 1);
    QCOMPARE(QString::fromUtf8(plain.err), video + ": " + shown + "\n");

    const Result verbose = run({"-q", "--verbose", "--json", video});
    QCOMPARE(verbose.exit_code, 1);
    QVERIFY2(verbose.err.contains((video + ": " + shown + "\n").toUtf8()), verbose.err.constData());
    QCOMPARE(json_lines(verbose.out).value(0)["error"].toString(),
             QStringLiteral("Could not open video file"));
}

// A named pipe no one writes to would block whoever opens it for reading, for ever.
void CliHostileInputTest::a_pipe_named_like_a_video_fails_alone() {
    TempDir dir;
    const fs::path first = make_clip(dir / "a first.avi");
    QVERIFY(::mkfifo((dir / "x.mp4").c_str(), 0600) == 0);
    const fs::path last = make_clip(dir / "z last.avi");

    QProcess process;
    prepare(process, {"-r", "64", text(first), text(dir / "x.mp4"), text(last)});
    process.start();
    if (!process.waitForFinished(WATCHDOG_MS)) {
        process.kill();
        process.waitForFinished(-1);
        QFAIL("The run hung on the pipe");
    }
    const QByteArray err = process.readAllStandardError();
    QCOMPARE(process.exitCode(), 1);
    QVERIFY2(err.contains((text(dir / "x.mp4") + ": Could not open video file").toUtf8()),
             err.constData());
    QVERIFY(is_png(dir / "a first_palette_vibrant.png"));
    QVERIFY(is_png(dir / "z last_palette_vibrant.png"));

    // A folder never hands the pipe over at all.
    QProcess folder;
    prepare(folder, {"--colors-only", "--wedges", "2", text(dir.path())});
    folder.start();
    if (!folder.waitForFinished(WATCHDOG_MS)) {
        folder.kill();
        folder.waitForFinished(-1);
        QFAIL("The folder run hung on the pipe");
    }
    QCOMPARE(folder.exitCode(), 0);
    QCOMPARE(json_lines(folder.readAllStandardOutput()).size(), 2);
}

// "pipe:0.mp4" is also how FFmpeg spells "standard input": the file of that name must be
// read, not whatever arrives on standard input (here another clip, of another colour).
void CliHostileInputTest::a_name_that_looks_like_a_protocol_is_a_file() {
    TempDir dir;
    make_clip(dir / "pipe:0.mp4");
    const fs::path other = dir / "red.avi";
    write_flat_video(other, RgbColor{220, 20, 20}, SHORT_CLIP_FRAMES);

    QProcess process;
    prepare(process, {"--json", "-r", "64", "--wedges", "4", "pipe:0.mp4"});
    process.setWorkingDirectory(text(dir.path()));
    process.start();
    process.write(QByteArray::fromStdString(file_bytes(other)));
    process.closeWriteChannel();
    if (!process.waitForFinished(WATCHDOG_MS)) {
        process.kill();
        process.waitForFinished(-1);
        QFAIL("The run hung");
    }
    QCOMPARE(process.exitCode(), 0);
    const QList<QJsonObject> lines = json_lines(process.readAllStandardOutput());
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines[0]["video"].toString(), QStringLiteral("pipe:0.mp4"));
    QVERIFY(is_png(dir / "pipe:0_palette_vibrant.png"));
    for (const QJsonValue& color : lines[0]["colors"].toArray()) {
        const QJsonArray rgb = color.toArray();
        QVERIFY2(std::abs(rgb[0].toInt() - CLIP_COLOR.r) <= 8 &&
                     std::abs(rgb[2].toInt() - CLIP_COLOR.b) <= 8,
                 QJsonDocument(rgb).toJson().constData());
    }
}

void CliHostileInputTest::library_messages_stay_off_the_terminal_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("damage");  // 0 empty, 1 text, 2 noise, 3 first half of a real clip
    // The video libraries write their own lines about each of these: FFmpeg's "moov atom not
    // found", "EBML header parsing failed", OpenCV's backends and their exceptions.
    QTest::newRow("empty file") << "empty.mp4" << 0;
    QTest::newRow("text in an mp4") << "notes.mp4" << 1;
    QTest::newRow("noise in an mkv") << "noise.mkv" << 2;
    QTest::newRow("mp4 without its index") << "cut.mp4" << 3;
}

void CliHostileInputTest::library_messages_stay_off_the_terminal() {
    QFETCH(QString, name);
    QFETCH(int, damage);
    TempDir dir;
    const fs::path video = dir / name.toStdString();
    if (damage == 0) {
        std::ofstream(video).close();
    } else if (damage == 1) {
        std::ofstream(video) << "not a video\n";
    } else if (damage == 2) {
        std::ofstream(video, std::ios::binary) << std::string(4096, '\x9c');
    } else {
        write_flat_video(video, CLIP_COLOR, 48, VideoSpec{64, 48, 24.0, "mp4v"});
        fs::resize_file(video, fs::file_size(video) / 2);
    }
    const fs::path good = make_clip(dir / "good.avi");
    const QStringList arguments{"-q", "-r", "64", text(video), text(good)};

    const Result quiet = run(arguments);
    QCOMPARE(quiet.exit_code, 1);
    QCOMPARE(QString::fromUtf8(quiet.err), text(video) + ": Could not open video file\n");
    QCOMPARE(quiet.out, QByteArray());
    QVERIFY(is_png(dir / "good_palette_vibrant.png"));

    const Result verbose = run(QStringList{"--verbose"} + arguments);
    QCOMPARE(verbose.exit_code, 1);
    QVERIFY(verbose.err.contains((text(video) + ": Could not open video file").toUtf8()));
    QVERIFY2(verbose.err.count('\n') > 1, verbose.err.constData());
}

}  // namespace tondoreel::testing

QTEST_GUILESS_MAIN(tondoreel::testing::CliHostileInputTest)
#include "cli_hostile_input_test.moc"
