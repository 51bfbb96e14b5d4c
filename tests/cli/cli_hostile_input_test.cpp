// The program against names and surroundings that try to break it: control characters and
// bytes that are not UTF-8 in names, results nobody can receive, damaged video files whose
// libraries want to talk, folder trees that lead everywhere or deeper than a path can name,
// lists without an end.

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "program_runs.h"
#include "test_video.h"

namespace tondoreel::testing {

namespace fs = std::filesystem;

namespace {

// Bounds a run that might hang; far above what any of these runs needs.
constexpr int WATCHDOG_MS = 120000;

// The address space a run that reads a list may take: what the program needs with its
// libraries loaded (about 310 MiB here), and some 140 MiB more.
constexpr rlim_t PROGRAM_ADDRESS_SPACE = rlim_t{448} << 20;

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

// Runs the program in `folder` as its working folder; `input` goes to its standard input.
Result run_in(const fs::path& folder, const QStringList& arguments, const QByteArray& input) {
    QProcess process;
    prepare(process, arguments)->setWorkingDirectory(text(folder));
    process.start();
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(-1);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

// Every entry under `folder`, by its path relative to it, in order.
QStringList tree_of(const fs::path& folder) {
    QStringList entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        entries << text(fs::relative(entry.path(), folder));
    }
    entries.sort();
    return entries;
}

// One colour line of a two-wedge mode palette for `video`.
QByteArray colour_line(const QString& video) {
    const QJsonObject line{
        {"video", video},
        {"profile", "Mode"},
        {"colors", QJsonArray{QJsonArray{200, 30, 30}, QJsonArray{30, 30, 200}}}};
    return QJsonDocument(line).toJson(QJsonDocument::Compact) + "\n";
}

// Runs a process as the unprivileged user 65534 when the tests run as the superuser, who
// could otherwise enter every folder; as anyone else it runs unchanged.
void as_unprivileged_user(QProcess& process) {
    if (::geteuid() != 0) {
        return;
    }
    process.setChildProcessModifier([] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(120);
        }
    });
}

// The videos a --colors-only run made colours of, in its order.
QStringList coloured_videos(const QByteArray& out) {
    QStringList videos;
    for (const QJsonObject& line : json_lines(out)) {
        if (line.contains("colors")) {
            videos << line["video"].toString();
        }
    }
    return videos;
}

// `depth` nested folders named "d" below `top`, made with mkdirat and openat: their paths soon
// pass what the system can name (4096 bytes), which no path-based call could reach. The
// deepest holds a copy of `video`. Removed again by the destructor, which cuts the chain into
// pieces short enough for remove_all first.
class DeepTree {
public:
    DeepTree(fs::path top, int depth, const fs::path& video) : _top(std::move(top)), _depth(depth) {
        int fd = ::open(_top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int level = 0; level < depth && fd >= 0; ++level) {
            ::mkdirat(fd, "d", 0755);
            const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = next;
        }
        const std::string bytes = file_bytes(video);
        const int leaf =
            fd >= 0 ? ::openat(fd, "deep.avi", O_WRONLY | O_CREAT | O_CLOEXEC, 0644) : -1;
        _made = leaf >= 0 &&
                ::write(leaf, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        if (leaf >= 0) {
            ::close(leaf);
        }
        if (fd >= 0) {
            ::close(fd);
        }
    }
    ~DeepTree() {
        const int top = ::open(_top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int fd = ::dup(top);
        for (int level = 1; level < _depth && fd >= 0; ++level) {
            int next = -1;
            if (level % CUT_EVERY == 0) {
                const std::string piece = "piece" + std::to_string(level);
                ::renameat(fd, "d", top, piece.c_str());
                next = ::openat(top, piece.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            } else {
                next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            }
            ::close(fd);
            fd = next;
        }
        if (fd >= 0) {
            ::close(fd);
        }
        ::close(top);
    }
    DeepTree(const DeepTree&) = delete;
    DeepTree& operator=(const DeepTree&) = delete;

    bool made() const { return _made; }

private:
    static constexpr int CUT_EVERY = 1000;  // 2000 bytes of path per piece
    fs::path _top;
    int _depth;
    bool _made = false;
};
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
    void a_video_that_never_answers_fails_alone_data();
    void a_video_that_never_answers_fails_alone();
    void a_signal_ends_a_run_that_cannot_act_on_it_data();
    void a_signal_ends_a_run_that_cannot_act_on_it();
    void library_messages_stay_off_the_terminal_data();
    void library_messages_stay_off_the_terminal();
    void colour_lines_draw_only_into_the_output_folder_data();
    void colour_lines_draw_only_into_the_output_folder();
    void only_a_file_at_the_palette_path_is_already_there_data();
    void only_a_file_at_the_palette_path_is_already_there();
    void recursive_walk_follows_no_link_to_a_folder_data();
    void recursive_walk_follows_no_link_to_a_folder();
    void recursive_walk_reports_folders_it_cannot_list_data();
    void recursive_walk_reports_folders_it_cannot_list();
    void endless_lists_are_refused_in_bounded_memory_data();
    void endless_lists_are_refused_in_bounded_memory();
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
    // The decoder keeps its reason to itself: the file is what is wrong.
    QTest::newRow("empty file") << "%DIR%/empty.mp4"
                                << "Could not open video file (not a video this program can "
                                   "read)";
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

void CliHostileInputTest::a_video_that_never_answers_fails_alone_data() {
    QTest::addColumn<QStringList>("options");
    QTest::newRow("palettes") << QStringList{"-r", "64"};
    QTest::newRow("colours as JSON") << QStringList{"--colors-only", "--wedges", "4"};
}

// Opening one video of the batch never returns, as on a network folder that stopped answering
// (a preloaded library makes it so): after the read timeout that video fails with its own
// line, and the videos after it are made as usual.
void CliHostileInputTest::a_video_that_never_answers_fails_alone() {
    QFETCH(QStringList, options);
    TempDir dir;
    const fs::path first = make_clip(dir / "a first.avi");
    const fs::path stuck = make_clip(dir / "never-answers.avi");
    const fs::path last = make_clip(dir / "z last.avi");

    QProcess process;
    prepare(process,
            options + QStringList{"--read-timeout", "1", text(first), text(stuck), text(last)});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_PRELOAD", NEVER_ANSWERS_LIBRARY);
#if defined(__SANITIZE_ADDRESS__)
    // The preloaded library comes before the sanitizer's runtime, which lets it be.
    environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") +
                                           QStringLiteral(":verify_asan_link_order=0"));
#endif
    process.setProcessEnvironment(environment);
    process.start();
    if (!process.waitForFinished(WATCHDOG_MS)) {
        process.kill();
        process.waitForFinished(-1);
        QFAIL("The run waited for the video that never answers");
    }
    const QByteArray err = process.readAllStandardError();
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QString failure = QStringLiteral("No progress for 1 s; gave up on this video");
    QVERIFY2(err.contains((text(stuck) + ": " + failure + "\n").toUtf8()), err.constData());
    if (options.contains("--colors-only")) {
        const QList<QJsonObject> lines = json_lines(process.readAllStandardOutput());
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0]["video"].toString(), text(first));
        QCOMPARE(lines[0]["colors"].toArray().size(), 4);
        QCOMPARE(lines[1]["video"].toString(), text(stuck));
        QCOMPARE(lines[1]["error"].toString(), failure);
        QCOMPARE(lines[2]["video"].toString(), text(last));
        QCOMPARE(lines[2]["colors"].toArray().size(), 4);
    } else {
        QVERIFY(is_png(dir / "a first_palette_vibrant.png"));
        QVERIFY(!fs::exists(dir / "never-answers_palette_vibrant.png"));
        QVERIFY(is_png(dir / "z last_palette_vibrant.png"));
    }
}

void CliHostileInputTest::a_signal_ends_a_run_that_cannot_act_on_it_data() {
    QTest::addColumn<int>("signal_number");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

// A read that never returns (here a list on a pipe whose writer stays silent; a decoder stuck
// on a broken file or a hung network folder is the same to the program) cannot see a cancel:
// the signal still ends the command, as an interrupt, with nothing left behind.
void CliHostileInputTest::a_signal_ends_a_run_that_cannot_act_on_it() {
    QFETCH(int, signal_number);
    TempDir dir;
    const fs::path list = dir / "list";
    QVERIFY(::mkfifo(list.c_str(), 0600) == 0);
    QProcess process;
    prepare(process, {"-r", "64", "--files-from", text(list)});
    process.start();
    QVERIFY(process.waitForStarted());
    // Opening the writing end succeeds once the program has the pipe open for reading; it is
    // kept open and silent, so the program's read waits for ever.
    int writer = -1;
    while (writer < 0 && process.state() == QProcess::Running) {
        writer = ::open(list.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer < 0) {
            QTest::qWait(10);
        }
    }
    QVERIFY(writer >= 0);
    ::kill(static_cast<pid_t>(process.processId()), signal_number);
    const bool ended = process.waitForFinished(WATCHDOG_MS);
    ::close(writer);
    if (!ended) {
        process.kill();
        process.waitForFinished(-1);
        QFAIL("The signal did not end the run");
    }
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 130);
    QCOMPARE(process.readAllStandardError(), QByteArray("Cancelled\n"));
    QCOMPARE(names_in(dir.path()), std::vector<std::string>{"list"});
}

void CliHostileInputTest::library_messages_stay_off_the_terminal_data() {
    QTest::addColumn<QString>("name");
    // 0 empty, 1 text, 2 noise, 3 first half of a real clip, 4 an AVI whose movie list is
    // typed with an escape sequence
    QTest::addColumn<int>("damage");
    // FFmpeg writes its own lines about most of these: "moov atom not found", "EBML header
    // parsing failed".
    QTest::newRow("empty file") << "empty.mp4" << 0;
    QTest::newRow("text in an mp4") << "notes.mp4" << 1;
    QTest::newRow("noise in an mkv") << "noise.mkv" << 2;
    QTest::newRow("mp4 without its index") << "cut.mp4" << 3;
    // A library that quoted what it found in this one ("Expected: movi. Got: <the file's
    // bytes>", as OpenCV's own AVI parser once did) would put a control sequence on the terminal.
    QTest::newRow("avi quoting its bytes") << "quoting.avi" << 4;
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
    } else if (damage == 3) {
        // Cut before the index, which this writer puts at the end: half the file would still
        // hold part of it.
        write_flat_video(video, CLIP_COLOR, 48, VideoSpec{64, 48, 24.0, "mp4v"});
        const std::string bytes = file_bytes(video);
        fs::resize_file(video, bytes.rfind("moov") - 4);
    } else {
        make_clip(video);
        std::string bytes = file_bytes(video);
        const std::size_t movi = bytes.find("movi");
        QVERIFY(movi != std::string::npos);
        bytes.replace(movi, 4, "\x1b[2J");
        std::ofstream(video, std::ios::binary | std::ios::trunc) << bytes;
    }
    const fs::path good = make_clip(dir / "good.avi");
    const QStringList arguments{"-q", "-r", "64", text(video), text(good)};

    const Result quiet = run(arguments);
    QCOMPARE(quiet.exit_code, 1);
    QCOMPARE(QString::fromUtf8(quiet.err),
             text(video) + ": Could not open video file (not a video this program can read)\n");
    QCOMPARE(quiet.out, QByteArray());
    QVERIFY(is_png(dir / "good_palette_vibrant.png"));

    const Result verbose = run(QStringList{"--verbose"} + arguments);
    QCOMPARE(verbose.exit_code, 1);
    QVERIFY(verbose.err.contains((text(video) + ": Could not open video file").toUtf8()));
    if (damage != 4) {
        QVERIFY2(verbose.err.count('\n') > 1, verbose.err.constData());
    }
    // What a library quotes of a file never reaches the terminal as a control sequence.
    const Result plain = run(arguments.mid(1));
    for (const Result* shown : {&plain, &verbose}) {
        QVERIFY2(!shown->err.contains('\x1b'), shown->err.constData());
    }
}

void CliHostileInputTest::colour_lines_draw_only_into_the_output_folder_data() {
    QTest::addColumn<QString>("video");  // %DIR%: the test's folder
    QTest::addColumn<bool>("output_option");
    for (const bool with_o : {false, true}) {
        const char* how = with_o ? ", -o" : ", working folder";
        QTest::newRow(qPrintable(QStringLiteral("climbing out%1").arg(how)))
            << "../../x.mp4" << with_o;
        QTest::newRow(qPrintable(QStringLiteral("absolute%1").arg(how)))
            << "%DIR%/elsewhere/x.mp4" << with_o;
        QTest::newRow(qPrintable(QStringLiteral("into a subfolder%1").arg(how)))
            << "sub/x.mp4" << with_o;
        QTest::newRow(qPrintable(QStringLiteral("trailing slash%1").arg(how)))
            << "%DIR%/elsewhere/x.mp4/" << with_o;
    }
}

// Colour lines may come from another machine: whatever their names, the palettes land in the
// folder the user named and nowhere else, named after the video's file name.
void CliHostileInputTest::colour_lines_draw_only_into_the_output_folder() {
    QFETCH(QString, video);
    QFETCH(bool, output_option);
    TempDir dir;
    const fs::path work = dir / "a" / "b" / "work";
    for (const fs::path& folder : {work / "sub", dir / "elsewhere", dir / "out"}) {
        fs::create_directories(folder);
    }
    video.replace("%DIR%", text(dir.path()));
    QStringList arguments{"--from-colors", "-", "-r", "32"};
    if (output_option) {
        arguments << "-o" << text(dir / "out");
    }

    const Result result = run_in(work, arguments, colour_line(video));
    QCOMPARE(result.exit_code, 0);
    const fs::path palette =
        output_option ? dir / "out" / "x_palette_mode.png" : work / "x_palette_mode.png";
    const QString shown = output_option ? text(palette) : "x_palette_mode.png";
    QCOMPARE(QString::fromUtf8(result.out), video + " -> " + shown + "\n");
    QVERIFY(is_png(palette));
    QStringList expected{"a",
                         "a/b",
                         "a/b/work",
                         "a/b/work/sub",
                         "elsewhere",
                         "out",
                         text(fs::relative(palette, dir.path()))};
    expected.sort();
    QCOMPARE(tree_of(dir.path()), expected);
}

void CliHostileInputTest::only_a_file_at_the_palette_path_is_already_there_data() {
    QTest::addColumn<QString>("kind");     // what stands at the palette path
    QTest::addColumn<QString>("message");  // the failure, or empty: skipped
    QTest::newRow("a file") << "file" << QString();
    QTest::newRow("a link to a file") << "link to a file" << QString();
    QTest::newRow("a folder") << "folder"
                              << "Is a directory";
    QTest::newRow("a dangling link") << "dangling link"
                                     << "Not writing through a dangling symbolic link";
    QTest::newRow("a link out of the folder to nothing")
        << "dangling link out"
        << "Not writing through a dangling symbolic link";
    QTest::newRow("a FIFO") << "fifo"
                            << "Not a regular file";
}

// --skip-existing leaves a palette file alone; anything else at its path is no palette and
// fails that video, without writing anywhere (not where a link would lead either).
void CliHostileInputTest::only_a_file_at_the_palette_path_is_already_there() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    TempDir dir;
    const fs::path out = dir / "out";
    fs::create_directories(out);
    fs::create_directories(dir / "elsewhere");
    const fs::path palette = out / "x_palette_mode.png";
    if (kind == "file") {
        std::ofstream(palette) << "made earlier";
    } else if (kind == "link to a file") {
        std::ofstream(dir / "elsewhere" / "kept.png") << "made earlier";
        fs::create_symlink(dir / "elsewhere" / "kept.png", palette);
    } else if (kind == "folder") {
        fs::create_directory(palette);
    } else if (kind == "dangling link") {
        fs::create_symlink("later.png", palette);
    } else if (kind == "dangling link out") {
        fs::create_symlink(dir / "elsewhere" / "later.png", palette);
    } else {
        QCOMPARE(::mkfifo(palette.c_str(), 0644), 0);
    }
    const QStringList before = tree_of(dir.path());

    const Result result =
        run({"--from-colors", "-", "-r", "32", "--skip-existing", "-o", text(out)},
            colour_line("x.mp4") + colour_line("y.mp4"));
    QVERIFY(is_png(out / "y_palette_mode.png"));  // the other line is drawn either way
    fs::remove(out / "y_palette_mode.png");
    QCOMPARE(tree_of(dir.path()), before);  // nothing written at, or through, the path
    if (message.isEmpty()) {
        QCOMPARE(result.exit_code, 0);
        QVERIFY(result.out.startsWith(
            ("x.mp4 -> " + text(palette) + " (already there, skipped)\n").toUtf8()));
        QVERIFY2(!result.err.contains("x.mp4"), result.err.constData());  // not even started
    } else {
        QCOMPARE(result.exit_code, 1);
        // Between the progress lines of standard error, which do not go to a terminal here.
        const QString failure = "x.mp4: " + text(palette) + ": " + message;
        QVERIFY2(QString::fromUtf8(result.err).split('\n').contains(failure),
                 result.err.constData());
        QVERIFY(!result.out.contains("x.mp4"));
    }
}

void CliHostileInputTest::recursive_walk_follows_no_link_to_a_folder_data() {
    QTest::addColumn<QString>("link");    // a name in the walked folder
    QTest::addColumn<QString>("target");  // where it leads: "/", or a name in the outside folder
    QTest::addColumn<bool>("counted");    // whether the link itself is one of the videos
    // Would walk the whole system: /proc alone holds a link to every process's folders.
    QTest::newRow("link to /") << "root"
                               << "/" << false;
    QTest::newRow("link to a folder with a video") << "linked"
                                                   << "elsewhere" << false;
    QTest::newRow("link to a folder above") << "up"
                                            << ".." << false;
    QTest::newRow("link to a video still counts") << "linked.avi"
                                                  << "elsewhere/outside.avi" << true;
    QTest::newRow("dangling link is passed over") << "gone.avi"
                                                  << "elsewhere/gone.avi" << false;
}

// Below the named folder, links to folders are not followed (as `find` without -L); the
// named folder itself may be a link.
void CliHostileInputTest::recursive_walk_follows_no_link_to_a_folder() {
    QFETCH(QString, link);
    QFETCH(QString, target);
    QFETCH(bool, counted);
    TempDir dir;
    const fs::path walked = dir / "walked";
    fs::create_directories(walked / "sub");
    fs::create_directories(dir / "elsewhere");
    make_clip(walked / "sub" / "inside.avi");
    make_clip(dir / "elsewhere" / "outside.avi");
    const fs::path to = target == "/" ? fs::path("/") : dir / target.toStdString();
    fs::create_symlink(target == ".." ? fs::path("..") : to, walked / link.toStdString());
    fs::create_directory_symlink(walked, dir / "named link");

    QProcess process;
    prepare(process, {"-q", "-R", "--colors-only", "--wedges", "2", text(dir / "named link")});
    process.start();
    if (!process.waitForFinished(WATCHDOG_MS)) {
        process.kill();
        process.waitForFinished(-1);
        QFAIL("The walk did not end");
    }
    const QByteArray err = process.readAllStandardError();
    QCOMPARE(process.exitCode(), 0);
    QStringList expected;
    if (counted) {
        expected << text(dir / "named link" / link.toStdString());
    }
    expected << text(dir / "named link" / "sub" / "inside.avi");
    QCOMPARE(coloured_videos(process.readAllStandardOutput()), expected);
    QCOMPARE(err, QByteArray());  // no failure line
}

void CliHostileInputTest::recursive_walk_reports_folders_it_cannot_list_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    // 3000 levels of "d/": the paths below level 2047 are longer than the system takes.
    QTest::newRow("deeper than a path can name") << "deep"
                                                 << "File name too long";
    QTest::newRow("folder closed to the user") << "closed"
                                               << "Permission denied";
    // Its names can be read, but none of its entries looked at: one line, not one per entry.
    QTest::newRow("folder listed but not entered") << "unenterable"
                                                   << "Permission denied";
}

// What lies in a folder that cannot be listed is lost to the run: the folder gets its line and
// the exit status says so, while the rest of the tree is still processed.
void CliHostileInputTest::recursive_walk_reports_folders_it_cannot_list() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    TempDir dir;
    fs::permissions(dir.path(), fs::perms(0755));  // open to the other user of the second row
    const fs::path top = make_clip(dir / "a top.avi");
    fs::create_directories(dir / "b" / "c");
    const fs::path shallow = make_clip(dir / "b" / "c" / "shallow.avi");
    const fs::path last = make_clip(dir / "z last.avi");
    std::optional<DeepTree> deep;
    QString lost;  // the start of the failure line
    QProcess process;
    if (kind == "deep") {
        deep.emplace(dir / "b", 3000, shallow);
        QVERIFY(deep->made());
        lost = text(dir / "b" / "d" / "d" / "d");
    } else {
        fs::create_directory(dir / "b" / "closed");
        make_clip(dir / "b" / "closed" / "hidden.avi");
        make_clip(dir / "b" / "closed" / "other.avi");
        fs::create_directory(dir / "b" / "closed" / "below");
        fs::permissions(dir / "b" / "closed", fs::perms(kind == "closed" ? 0700 : 0744));
        as_unprivileged_user(process);
        lost = text(dir / "b" / "closed") + ": ";
    }
    prepare(process, {"-q", "-R", "--colors-only", "--wedges", "2", text(dir.path())});
    process.start();
    if (!process.waitForFinished(WATCHDOG_MS)) {
        process.kill();
        process.waitForFinished(-1);
        QFAIL("The walk did not end");
    }
    const QByteArray err = process.readAllStandardError();
    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(coloured_videos(process.readAllStandardOutput()),
             (QStringList{text(top), text(shallow), text(last)}));
    const QList<QByteArray> lines = err.split('\n');
    QCOMPARE(lines.size(), 2);  // one failure line, and the empty rest after its newline
    QVERIFY2(lines[0].startsWith(lost.toUtf8()), err.left(200).constData());
    QVERIFY2(lines[0].endsWith(": " + reason.toUtf8()), err.right(200).constData());
}

void CliHostileInputTest::endless_lists_are_refused_in_bounded_memory_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("feed");  // shell command for standard input; empty: nothing
    QTest::addColumn<QString>("message");
    const QString endless_name = "tr '\\0' a < /dev/zero";
    // Far more than the program is allowed above its own needs.
    const QString newlines = "head -c 268435456 /dev/zero | tr '\\0' '\\n'";
    QTest::newRow("--files-from /dev/zero")
        << QStringList{"--files-from", "/dev/zero"} << QString()
        << "Cannot read the list '/dev/zero': line 1 is longer than 65536 bytes";
    QTest::newRow("--files-from, one endless name")
        << QStringList{"--files-from", "-"} << endless_name
        << "Cannot read the list '-': line 1 is longer than 65536 bytes";
    QTest::newRow("--files-from -0, one endless name")
        << QStringList{"-0", "--files-from", "-"} << endless_name
        << "Cannot read the list '-': name 1 is longer than 65536 bytes";
    QTest::newRow("--files-from, 256 MiB of newlines")
        << QStringList{"--files-from", "-"} << newlines << "The list '-' names no video or folder";
    QTest::newRow("--from-colors /dev/zero")
        << QStringList{"--from-colors", "/dev/zero"} << QString()
        << "/dev/zero: line 1: longer than 1048576 bytes";
    QTest::newRow("--from-colors, 256 MiB of newlines")
        << QStringList{"--from-colors", "-"} << newlines << "-: no colour lines";
}

// A list is read as it comes, never more than one name or line of it at a time: the run is
// refused (exit 2) within a memory limit far below the list's size.
void CliHostileInputTest::endless_lists_are_refused_in_bounded_memory() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, feed);
    QFETCH(QString, message);
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer reserves more address space than the limit leaves");
#endif
    QProcess feeder;
    QProcess process;
    prepare(process, arguments);
    process.setChildProcessModifier([] {
        const rlimit limit{PROGRAM_ADDRESS_SPACE, PROGRAM_ADDRESS_SPACE};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) {
            ::_exit(121);
        }
    });
    if (feed.isEmpty()) {
        process.setStandardInputFile(QProcess::nullDevice());
    } else {
        feeder.setProgram("/bin/sh");
        feeder.setArguments({"-c", feed});
        feeder.setStandardOutputProcess(&process);
        feeder.start();
    }
    process.start();
    if (!process.waitForFinished(WATCHDOG_MS)) {
        process.kill();
        process.waitForFinished(-1);
        QFAIL("The list was read for ever");
    }
    if (!feed.isEmpty()) {
        feeder.waitForFinished(WATCHDOG_MS);  // ends once its reader has gone, if not before
    }
    const QByteArray err = process.readAllStandardError();
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 2);
    QVERIFY2(err.contains(("tondoreel: " + message + "\n").toUtf8()), err.left(300).constData());
}

}  // namespace tondoreel::testing

QTEST_GUILESS_MAIN(tondoreel::testing::CliHostileInputTest)
#include "cli_hostile_input_test.moc"
