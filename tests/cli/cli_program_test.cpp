// Drives the real `tondoreel` program on generated videos. Arguments go straight to the
// program (QProcess starts it without a shell), exactly as a user's shell would hand them over.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>

#include "batch/name_text.h"
#include "ffmpeg_fixtures.h"
#include "program_runs.h"
#include "test_video.h"

namespace tondoreel::testing {

namespace fs = std::filesystem;

namespace {

// Long enough, at the lowest CPU limit, to be interrupted in the middle of its scan.
constexpr int LONG_CLIP_FRAMES = 600;

}  // namespace

class CliProgramTest : public QObject {
    Q_OBJECT

private slots:
    void writes_palettes_named_after_the_videos_data();
    void writes_palettes_named_after_the_videos();
    void json_lines_describe_every_video();
    void colors_only_writes_no_file();
    void json_lines_name_a_reading_that_is_not_the_plain_one();
    void a_seed_gives_the_same_dominant_colours_in_every_process();
    void bad_usage_exits_with_2_and_points_to_the_help_data();
    void bad_usage_exits_with_2_and_points_to_the_help();
    void help_and_version();
    void a_name_beginning_with_a_dash_is_named_in_the_error();
    void unreadable_files_among_good_ones_fail_alone();
    void folder_arguments_give_their_videos_in_name_order();
    void awkward_names_work();
    void name_beyond_the_system_limit_fails_that_file_only();
    void interrupt_cancels_cleanly_data();
    void interrupt_cancels_cleanly();
    void progress_bar_when_standard_error_is_a_terminal();
    void interrupt_stops_a_large_save();
};

void CliProgramTest::writes_palettes_named_after_the_videos_data() {
    // The column's name and type must match the QFETCH in the test, otherwise Qt Test aborts at
    // run time; the compiler cannot catch a mismatch.
    QTest::addColumn<bool>("output_dir");
    QTest::newRow("beside the videos") << false;
    QTest::newRow("in the output folder") << true;
}

void CliProgramTest::writes_palettes_named_after_the_videos() {
    QFETCH(bool, output_dir);
    TempDir videos;
    TempDir outputs;
    const fs::path a = make_clip(videos / "Movie.avi");
    const fs::path b = make_clip(videos / "my.clip.avi");
    // The profile ends up in the palette's name, and only the last extension is dropped:
    // "my.clip.avi" with median gives "my.clip_palette_median.png".
    QStringList arguments{"-r", "64", "-p", "median", text(a), text(b)};
    if (output_dir) {
        arguments << "-o" << text(outputs.path());
    }
    const Result result = run(arguments);

    QCOMPARE(result.exit_code, 0);
    // Without `-o` each palette belongs beside its video. The output folder is a separate
    // temporary folder, so a palette written to the wrong place is not found below.
    const fs::path folder = output_dir ? outputs.path() : videos.path();
    const fs::path first = folder / "Movie_palette_median.png";
    const fs::path second = folder / "my.clip_palette_median.png";
    QVERIFY(is_png(first));
    QVERIFY(is_png(second));
    // The whole output is compared, so the lines must follow the order of the arguments and
    // nothing else may be printed.
    QCOMPARE(QString::fromUtf8(result.out),
             text(a) + " -> " + text(first) + "\n" + text(b) + " -> " + text(second) + "\n");
}

void CliProgramTest::json_lines_describe_every_video() {
    TempDir dir;
    const fs::path good = make_clip(dir / "good.avi");
    const QString missing = text(dir / "missing.mp4");
    // The profile is given in capitals on purpose: the result must read "Mode" in the JSON and
    // "mode" in the file name, however the user typed it.
    const Result result =
        run({"--json", "--wedges", "12", "-r", "64", "-p", "MODE", "-t", text(good), missing});

    // One missing video is enough for exit code 1, even though the other one gets its palette.
    QCOMPARE(result.exit_code, 1);
    const QList<QJsonObject> lines = json_lines(result.out);
    QCOMPARE(lines.size(), 2);
    // QJsonObject keeps its keys sorted, so this list is alphabetical. It is also complete: a new
    // key in the program's output fails here until it is added. There is no "seed" because the run
    // was given none.
    QCOMPARE(keys_of(lines[0]), (QStringList{"colors", "empty_wedges", "frames_planned",
                                             "frames_read", "output", "profile", "video"}));
    // Checked before the comparison below, which would also hold if both counts were 0.
    QVERIFY(lines[0]["frames_planned"].toInteger() > 0);
    QCOMPARE(lines[0]["frames_read"].toInteger(), lines[0]["frames_planned"].toInteger());
    QCOMPARE(lines[0]["empty_wedges"].toArray(), QJsonArray());
    QCOMPARE(lines[0]["video"].toString(), text(good));
    QCOMPARE(lines[0]["profile"].toString(), QStringLiteral("Mode"));
    QCOMPARE(lines[0]["output"].toString(), text(dir / "good_palette_mode.png"));
    QVERIFY(is_png(dir / "good_palette_mode.png"));
    const QJsonArray colors = lines[0]["colors"].toArray();
    QCOMPARE(colors.size(), 12);
    for (const QJsonValue& color : colors) {
        const QJsonArray rgb = color.toArray();
        QCOMPARE(rgb.size(), 3);
        // Each channel may be off by up to 8 either way: where the clip has 100, anything from 92
        // to 108 passes.
        QVERIFY(std::abs(rgb[0].toInt() - CLIP_COLOR.r) <= 8);
        QVERIFY(std::abs(rgb[1].toInt() - CLIP_COLOR.g) <= 8);
        QVERIFY(std::abs(rgb[2].toInt() - CLIP_COLOR.b) <= 8);
    }
    // A failed video still gets its own line on standard output, so the lines match the inputs one
    // for one. The system's reason in brackets appears on standard error, not in the JSON.
    QCOMPARE(keys_of(lines[1]), (QStringList{"error", "video"}));
    QCOMPARE(lines[1]["video"].toString(), missing);
    QCOMPARE(lines[1]["error"].toString(), QStringLiteral("Could not open video file"));
    QVERIFY(result.err.contains(
        (missing + ": Could not open video file (No such file or directory)\n").toUtf8()));
}

void CliProgramTest::colors_only_writes_no_file() {
    TempDir dir;
    const fs::path clip = make_clip(dir / "clip.avi");
    const Result result = run({"--colors-only", "--wedges", "7", text(clip)});

    QCOMPARE(result.exit_code, 0);
    const QList<QJsonObject> lines = json_lines(result.out);
    QCOMPARE(lines.size(), 1);
    // The key must be there and hold a JSON null, which differs from a missing key: that would
    // read as undefined, not null.
    QVERIFY(lines[0].contains("output") && lines[0]["output"].isNull());
    // No `-p` was given, so this also pins the default profile.
    QCOMPARE(lines[0]["profile"].toString(), QStringLiteral("Vibrant"));
    QCOMPARE(lines[0]["colors"].toArray().size(), 7);
    QCOMPARE(names_in(dir.path()), std::vector<std::string>{"clip.avi"});
}

// The run's colour request reaches every video's reading, and the JSON line says which reading
// made the colours when it was not the plain one: an SDR video's line stays as it was.
void CliProgramTest::json_lines_name_a_reading_that_is_not_the_plain_one() {
    TempDir dir;
    const fs::path sdr = make_clip(dir / "sdr.avi");
    const fs::path hdr = dir / "hdr.mkv";
    if (!run_ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=64x64:r=10:d=1", "-pix_fmt", "yuv420p10le",
                     "-c:v", "libx265", "-x265-params", "log-level=error", "-color_primaries",
                     "bt2020", "-color_trc", "smpte2084", "-colorspace", "bt2020nc",
                     hdr.string()})) {
        QSKIP("ffmpeg is not installed");
    }
    struct Case {
        QStringList options;
        fs::path video;
        QString reading;  // empty: no "reading" key
    };
    const Case cases[] = {
        {{}, sdr, {}},
        {{"--shown-colors"}, sdr, "shown"},
        {{"--no-tone-map"}, sdr, {}},
        {{}, hdr, "tone-mapped"},
        {{"--shown-colors"}, hdr, "tone-mapped"},
        {{"--no-tone-map"}, hdr, {}},
        {{"--no-tone-map", "--shown-colors"}, hdr, "shown"},
    };
    for (const Case& c : cases) {
        const QString what = c.options.join(' ') + " " + text(c.video);
        const Result result = run(QStringList{"--colors-only", "--wedges", "3"} + c.options +
                                  QStringList{text(c.video)});
        QVERIFY2(result.exit_code == 0, qPrintable(what + ": " + result.err));
        const QList<QJsonObject> lines = json_lines(result.out);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].contains("reading") == !c.reading.isEmpty(), qPrintable(what));
        QCOMPARE(lines[0]["reading"].toString(), c.reading);
        QCOMPARE(lines[0]["colors"].toArray().size(), 3);
    }
}

// Dominant draws at random. With --seed each video starts from the seed, so a clip gets the
// same colours wherever it stands in a run and whichever process runs it (as with GNU
// parallel or a job array); another seed gives others on this busy clip.
void CliProgramTest::a_seed_gives_the_same_dominant_colours_in_every_process() {
    TempDir dir;
    write_busy_video(dir / "a.avi", 48);
    // A byte-for-byte copy, so a difference in colours can come from the run alone and not from
    // the video.
    fs::copy_file(dir / "a.avi", dir / "b.avi");
    const QStringList scan{"--colors-only", "-p", "dominant", "--wedges", "24"};
    const auto colours = [](const QJsonObject& line) { return line["colors"].toArray(); };

    // Here b.avi comes second. If the random draws simply carried on from a.avi, its colours would
    // differ from those of the first line.
    const Result both =
        run(scan + QStringList{"--seed", "42", text(dir / "a.avi"), text(dir / "b.avi")});
    // The same seed in a process of its own, which also covers the `--seed=42` spelling.
    const Result alone = run(scan + QStringList{"--seed=42", text(dir / "b.avi")});
    const Result other = run(scan + QStringList{"--seed", "43", text(dir / "b.avi")});
    // Random by design, so its colours are compared with nothing; the run serves to show that no
    // "seed" key is reported when none was given.
    const Result unseeded = run(scan + QStringList{text(dir / "b.avi")});

    for (const Result* result : {&both, &alone, &other, &unseeded}) {
        QCOMPARE(result->exit_code, 0);
    }
    const QList<QJsonObject> lines = json_lines(both.out);
    QCOMPARE(lines.size(), 2);
    // The size comes first, since the comparisons below would also pass on two empty arrays.
    // `value(0)` yields an empty object when a run printed no line, so that case fails a check
    // instead of reading past the end.
    QCOMPARE(colours(lines[0]).size(), 24);
    QCOMPARE(colours(lines[1]), colours(lines[0]));
    QCOMPARE(colours(json_lines(alone.out).value(0)), colours(lines[0]));
    QVERIFY(colours(json_lines(other.out).value(0)) != colours(lines[0]));
    QCOMPARE(lines[0]["seed"].toInteger(), 42);
    QCOMPARE(json_lines(other.out).value(0)["seed"].toInteger(), 43);
    QVERIFY(!json_lines(unseeded.out).value(0).contains("seed"));
}

// The clip and its folder do not exist yet when the rows are built, so %CLIP% and %DIR% hold their
// places until the test fills in the real paths.
void CliProgramTest::bad_usage_exits_with_2_and_points_to_the_help_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("first_line");
    QTest::newRow("unknown profile")
        << QStringList{"-p", "sepia", "%CLIP%"}
        << "tondoreel: Unknown profile 'sepia'; choose one of: Average, Mode, Vibrant, Dominant, "
           "Median, Highlight, Weighted";
    // One below the smallest size accepted, 16.
    QTest::newRow("resolution too small")
        << QStringList{"-r", "15", "%CLIP%"}
        << "tondoreel: Resolution must be a whole number from 16 to 16384, not '15'";
    QTest::newRow("missing output folder")
        << QStringList{"-o", "%DIR%/absent", "%CLIP%"}
        << "tondoreel: Output folder does not exist: '%DIR%/absent'";
    QTest::newRow("no inputs") << QStringList{"-r", "64"} << "tondoreel: No video or folder given";
    QTest::newRow("unknown option")
        << QStringList{"--colours", "%CLIP%"} << "tondoreel: Unknown option 'colours'.";
    // 4294967296 is 2^32, one more than the largest 32-bit unsigned number; a parser that wrapped
    // round would take it as 0.
    QTest::newRow("seed out of range")
        << QStringList{"--seed", "4294967296", "%CLIP%"}
        << "tondoreel: Seed must be a whole number from 0 to 4294967295, not '4294967296'";
}

// The message, then one line saying where to read more, as other command-line tools do: the
// whole help would push the message off the screen.
void CliProgramTest::bad_usage_exits_with_2_and_points_to_the_help() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, first_line);
    TempDir dir;
    const fs::path clip = make_clip(dir / "clip.avi");
    // The expected message can quote the folder too, so the same replacement is made in both the
    // arguments and the message.
    arguments.replaceInStrings("%CLIP%", text(clip)).replaceInStrings("%DIR%", text(dir.path()));
    first_line.replace("%DIR%", text(dir.path()));
    const Result result = run(arguments);

    QCOMPARE(result.exit_code, 2);
    // Errors belong on standard error alone, so a script that reads the output gets nothing it
    // could mistake for a result.
    QCOMPARE(result.out, QByteArray());
    QCOMPARE(QString::fromUtf8(result.err),
             first_line + "\nTry 'tondoreel --help' for more information.\n");
    QCOMPARE(names_in(dir.path()), std::vector<std::string>{"clip.avi"});
}

// "tondoreel *.mp4" in a folder holding "-weird-name.mp4" hands the program a name that reads
// as a group of one-letter options: the error names the argument, says it is a file there,
// and tells how to give it; given after "--" it is processed as any video.
void CliProgramTest::a_name_beginning_with_a_dash_is_named_in_the_error() {
    TempDir dir;
    make_clip(dir / "-weird-name.mp4");
    QProcess as_options;
    prepare(as_options, {"-r", "64", "-weird-name.mp4"})->setWorkingDirectory(text(dir.path()));
    as_options.start();
    QVERIFY(as_options.waitForFinished(-1));
    QCOMPARE(as_options.exitCode(), 2);
    QCOMPARE(QString::fromUtf8(as_options.readAllStandardError()),
             QStringLiteral("tondoreel: '-weird-name.mp4' is a file here, but was read as options "
                            "(Unknown options: w, e, i.); to give a name that begins with '-', put "
                            "-- before it: -- -weird-name.mp4\n"
                            "Try 'tondoreel --help' for more information.\n"));
    QCOMPARE(names_in(dir.path()), std::vector<std::string>{"-weird-name.mp4"});

    QProcess as_name;
    prepare(as_name, {"-r", "64", "--", "-weird-name.mp4"})->setWorkingDirectory(text(dir.path()));
    as_name.start();
    QVERIFY(as_name.waitForFinished(-1));
    QCOMPARE(as_name.exitCode(), 0);
    QVERIFY(is_png(dir / "-weird-name_palette_vibrant.png"));
}

void CliProgramTest::help_and_version() {
    const Result help = run({"--help"});
    QCOMPARE(help.exit_code, 0);
    QVERIFY(help.out.contains("VIDEO_OR_FOLDER..."));
    QVERIFY(help.out.contains("--colors-only"));
    QVERIFY(help.out.contains("--seed <N>"));
    QVERIFY(help.out.contains("-h, --help"));
    // Only this program's options: not Qt's own, which it does not take.
    QVERIFY2(!help.out.contains("--help-all"), help.out.constData());

    const Result version = run({"--version"});
    QCOMPARE(version.exit_code, 0);
    // TONDOREEL_VERSION has to be a string literal, since the compiler joins it to the literals on
    // either side.
    QCOMPARE(version.out, QByteArray("tondoreel " TONDOREEL_VERSION "\n"));
}

void CliProgramTest::unreadable_files_among_good_ones_fail_alone() {
    TempDir dir;
    const fs::path first = make_clip(dir / "first.avi");
    std::ofstream(dir / "empty.mp4").close();
    std::ofstream(dir / "notes.mp4") << "not a video\n";
    std::ofstream(dir / "noise.mkv", std::ios::binary) << std::string(4096, '\x9c');
    fs::create_symlink(dir / "gone.mp4", dir / "dangling.mp4");
    const fs::path cut = make_clip(dir / "cut.avi", 48);
    fs::resize_file(cut, fs::file_size(cut) / 2);
    const fs::path last = make_clip(dir / "last.avi");
    // Each with the line it gets: a file no decoder takes is said to be no video.
    const QString not_a_video = "Could not open video file (not a video this program can read)";
    const QList<std::pair<QString, QString>> unreadable = {
        {text(dir / "empty.mp4"), not_a_video},
        {text(dir / "notes.mp4"), not_a_video},
        {text(dir / "noise.mkv"), not_a_video},
        {text(dir / "dangling.mp4"), "Could not open video file (No such file or directory)"}};
    QStringList arguments{"-r", "64", text(first)};
    for (const auto& [video, shown] : unreadable) {
        arguments << video;
    }
    Result result = run(arguments + QStringList{text(cut), text(last)});

    QCOMPARE(result.exit_code, 1);
    QVERIFY(is_png(dir / "first_palette_vibrant.png"));
    QVERIFY(is_png(dir / "last_palette_vibrant.png"));
    for (const auto& [video, shown] : unreadable) {
        QVERIFY2(result.err.contains((video + ": " + shown + "\n").toUtf8()), qPrintable(video));
    }
    // Half a clip either still gives a palette (with a warning about the frames it lacks) or
    // fails with a message of its own.
    const bool cut_done = result.out.contains((text(cut) + " -> ").toUtf8());
    const bool cut_failed = result.err.replace((text(cut) + ": warning: ").toUtf8(), "")
                                .contains((text(cut) + ": ").toUtf8());
    QVERIFY(cut_done != cut_failed);
    QCOMPARE(result.out.count("->"), cut_done ? 3 : 2);
}

void CliProgramTest::folder_arguments_give_their_videos_in_name_order() {
    TempDir dir;
    // Created in neither the expected order nor its reverse, so listing by creation time would not
    // pass.
    for (const char* name : {"b.avi", "a.avi", "C.avi"}) {
        make_clip(dir / name);
    }
    std::ofstream(dir / "notes.txt") << "x";
    fs::create_directory(dir / "sub");
    make_clip(dir / "sub" / "deeper.avi");
    const Result result = run({"--colors-only", "--wedges", "3", text(dir.path())});

    QCOMPARE(result.exit_code, 0);
    QStringList videos;
    for (const QJsonObject& line : json_lines(result.out)) {
        videos << line["video"].toString();
    }
    // Names are ordered by character code, not as a dictionary would: "C" (67) comes before "a"
    // (97). The text file is passed over and the video in the subfolder is not visited.
    QCOMPARE(videos, (QStringList{text(dir / "C.avi"), text(dir / "a.avi"), text(dir / "b.avi")}));

    fs::create_directory(dir / "empty");
    const Result empty = run({"-r", "64", text(dir / "empty")});
    // An empty folder counts as an input that failed, 1, not as bad usage, 2.
    QCOMPARE(empty.exit_code, 1);
    QVERIFY(empty.err.contains(": No supported video files in folder"));
}

// All in one run: every name must reach the program, and the palette's name, intact.
void CliProgramTest::awkward_names_work() {
    const QStringList names = {
        "my holiday  clip .avi",
        "it's \"the\" clip.avi",
        "$HOME; rm -rf x & `id` | *.avi",
        QString::fromUtf8("Ünïcödé ķļņ 東京.avi"),
        QString::fromUtf8("🎬 film 🌈.avi"),
        "-p Average.avi",
        QString::fromUtf8("ü").repeated(100) + "tail.avi",  // 208 bytes
    };
    TempDir dir;
    // `--` ends the options, so whatever follows is taken as a path even if it looks like an
    // option.
    QStringList arguments{"-r", "64", "--"};
    QString expected_out;
    std::vector<fs::path> palettes;
    for (const QString& name : names) {
        const fs::path clip = make_clip(dir / display_path(name));
        // Drops ".avi". QString counts UTF-16 units, but the extension is plain ASCII, so removing
        // four is right even after emoji. The longest stem is 204 bytes and its palette's name
        // 224, still within the limit of 255.
        const QString stem = name.left(name.size() - 4);
        palettes.push_back(dir / display_path(stem + "_palette_vibrant.png"));
        arguments << text(clip);
        expected_out += text(clip) + " -> " + text(palettes.back()) + "\n";
    }
    const Result result = run(arguments);

    QCOMPARE(result.exit_code, 0);
    QCOMPARE(QString::fromUtf8(result.out), expected_out);
    for (const fs::path& palette : palettes) {
        QVERIFY2(is_png(palette), palette.c_str());
    }
    // One clip and one palette per name, 14 files for the 7 names; two names that collapsed into
    // one would give fewer.
    QCOMPARE(names_in(dir.path()).size(), 2 * static_cast<std::size_t>(names.size()));
}

// The stem of 240 bytes plus the 20 of "_palette_vibrant.png" makes 260, so the clip can be read
// but its palette cannot be created.
void CliProgramTest::name_beyond_the_system_limit_fails_that_file_only() {
    TempDir dir;
    // 244 bytes: a valid name, but its palette's name would exceed the 255-byte limit.
    const fs::path long_clip = make_clip(dir / (std::string(240, 'n') + ".avi"));
    const fs::path clip = make_clip(dir / "short.avi");
    const Result result = run({"-r", "64", text(long_clip), text(clip)});

    QCOMPARE(result.exit_code, 1);
    QVERIFY(result.err.contains(text(long_clip).toUtf8() + ": "));
    QVERIFY(result.err.contains("File name too long"));
    QVERIFY(is_png(dir / "short_palette_vibrant.png"));
    // The two clips and the short one's palette: the failed save must leave no file of its own.
    QCOMPARE(names_in(dir.path()).size(), std::size_t(3));
}

void CliProgramTest::interrupt_cancels_cleanly_data() {
    QTest::addColumn<int>("signal_number");
    QTest::addColumn<QString>("cpu");
    QTest::addColumn<QString>("resolution");
    QTest::addColumn<int>("frames");
    // A slow scan is interrupted while it reads; a quick scan of a short clip most likely
    // while its large palette is painted or written. Either way the outcome must be clean.
    QTest::newRow("SIGINT while scanning") << int(SIGINT) << "25"
                                           << "64" << LONG_CLIP_FRAMES;
    QTest::newRow("SIGTERM while scanning") << int(SIGTERM) << "25"
                                            << "64" << LONG_CLIP_FRAMES;
    QTest::newRow("SIGHUP while scanning") << int(SIGHUP) << "25"
                                           << "64" << LONG_CLIP_FRAMES;
    QTest::newRow("SIGINT around the save") << int(SIGINT) << "100"
                                            << "4000" << SHORT_CLIP_FRAMES;
}

void CliProgramTest::interrupt_cancels_cleanly() {
    QFETCH(int, signal_number);
    QFETCH(QString, cpu);
    QFETCH(QString, resolution);
    QFETCH(int, frames);
    TempDir dir;
    const std::vector<std::string> clips = {"1.avi", "2.avi", "3.avi"};
    QStringList arguments{"--cpu", cpu, "-r", resolution};
    for (const std::string& clip : clips) {
        arguments << text(make_clip(dir / clip, frames));
    }
    QProcess process;
    prepare(process, arguments);
    // `waitForReadyRead` waits on the current read channel, which is standard output unless
    // changed. The progress labels arrive on standard error, so the loop below would otherwise
    // wait for the wrong stream.
    process.setReadChannel(QProcess::StandardError);
    process.start();
    QByteArray err;
    // Waits until the first video has begun, so the signal reaches a program already at work. If
    // the program ends early the loop stops as well, and the check after it fails with whatever
    // was printed.
    while (!err.contains("[1/3]") && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(-1);
        err += process.readAllStandardError();
    }
    QVERIFY2(err.contains("[1/3]"), err.constData());
    // The file in progress when the signal lands may still finish; none after it may start.
    // What was printed by then says how far the run had come: on a busy machine that can be
    // further than the first file.
    int started = 0;
    while (started < 3 && err.contains(QStringLiteral("[%1/3]").arg(started + 1).toUtf8())) {
        ++started;
    }
    ::kill(static_cast<pid_t>(process.processId()), signal_number);
    process.waitForFinished(-1);
    err += process.readAllStandardError();

    // A process killed by the signal itself would be reported as a crash. A normal exit shows that
    // the program caught the signal and ended by its own code, which is 130 for all three signals.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 130);
    // The label after the last one seen is allowed, since that video may have begun just before
    // the signal landed. With `started` at 1, [2/3] may appear but [3/3] may not.
    for (int later = started + 2; later <= 3; ++later) {
        const QByteArray label = QStringLiteral("[%1/3]").arg(later).toUtf8();
        QVERIFY2(!err.contains(label), err.constData());
    }
    QVERIFY(err.endsWith("Cancelled\n"));
    // No temporary or partial file: a palette exists only if it was finished in full.
    std::vector<std::string> names = names_in(dir.path());
    for (const char* palette :
         {"1_palette_vibrant.png", "2_palette_vibrant.png", "3_palette_vibrant.png"}) {
        const auto found = std::find(names.begin(), names.end(), palette);
        if (found != names.end()) {
            QVERIFY2(is_png(dir / palette), palette);
            // The palette's name begins with its video's number, so "3_palette_vibrant.png" is
            // accepted only if at least two videos had been seen to start.
            QVERIFY2(palette[0] - '0' <= started + 1, palette);
            names.erase(found);
        }
    }
    // The finished palettes were taken off the list above, so whatever remains besides the clips
    // is a leftover.
    QCOMPARE(names, clips);
}

void CliProgramTest::progress_bar_when_standard_error_is_a_terminal() {
    TempDir dir;
    const fs::path clip = make_clip(dir / "clip.avi");
    Result result;
    if (!run_on_terminal({"-r", "64", text(clip)}, result)) {
        QSKIP("No pseudo-terminal available here");
    }
    const QByteArray& shown = result.err;

    QCOMPARE(result.exit_code, 0);
    // Carriage return, then the terminal code that erases to the end of the line: each redraw of
    // the bar replaces the one before it.
    QVERIFY2(shown.contains("\r\x1b[K[1/1] "), shown.constData());
    QVERIFY(shown.contains("/clip.avi ["));
    QVERIFY(shown.contains("] 100%"));
    QVERIFY(shown.endsWith("\r\x1b[K"));     // the bar is gone at the end
    QVERIFY(!shown.contains("clip.avi\n"));  // no plain lines on a terminal
    QCOMPARE(QString::fromUtf8(result.out),
             text(clip) + " -> " + text(dir / "clip_palette_vibrant.png") + "\n");
}

// The largest, transparent palette takes seconds to write; an interrupt must not wait for it,
// and must leave neither the palette nor a temporary behind.
void CliProgramTest::interrupt_stops_a_large_save() {
    TempDir dir;
    const fs::path clip = make_clip(dir / "clip.avi");
    bool interrupted = false;
    Result result;
    // The callback receives what the terminal has shown and the process id while the program is
    // still running, so the signal can be timed by the progress bar.
    const bool ran = run_on_terminal({"-r", "16384", "-t", text(clip)}, result,
                                     [&](const QByteArray& shown, qint64 pid) {
                                         // 95 %: the disc is painted and the file is being written.
                                         if (!interrupted && shown.contains("]  95%")) {
                                             ::kill(static_cast<pid_t>(pid), SIGINT);
                                             // The callback can run again while 95 % is still on
                                             // show; the flag keeps it to a single signal.
                                             interrupted = true;
                                         }
                                     });
    if (!ran) {
        QSKIP("No pseudo-terminal available here");
    }

    // Makes sure the signal was really sent during the save; a run that never showed 95 % would
    // prove nothing about interrupting it.
    QVERIFY2(interrupted, result.err.constData());
    QCOMPARE(result.exit_code, 130);
    QCOMPARE(result.out, QByteArray());  // no palette line
    // The bar is erased before the message. The line ends in "\r\n" because a terminal puts a
    // carriage return before each newline written to it.
    QVERIFY2(result.err.endsWith("\r\x1b[KCancelled\r\n"), result.err.constData());
    QVERIFY(!result.err.contains("100%"));
    QCOMPARE(names_in(dir.path()), std::vector<std::string>{"clip.avi"});
}

}  // namespace tondoreel::testing

// Runs the tests under a QCoreApplication, so no display is needed. The .moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tondoreel::testing::CliProgramTest)
#include "cli_program_test.moc"
