// The program on batches: resuming, lists of names, folder trees, palettes drawn again from
// printed colours, and the closing summary.

#include <sys/stat.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <fstream>

#include "program_runs.h"
#include "test_video.h"

namespace tondoreel::testing {

namespace fs = std::filesystem;

// Qt Test runs the private slots as tests. A slot ending in _data fills a table, and its partner
// without the suffix runs once per row, fetching the columns by name. Each test works in its own
// TempDir, so none relies on files another one left. The exit codes expected throughout are 0 for
// success, 1 when a video or folder failed or --strict met an incomplete scan, and 2 for wrong
// options or malformed input.
class CliBatchTest : public QObject {
    Q_OBJECT

private slots:
    void skip_existing_leaves_made_palettes_alone();
    void recursive_descends_folders_in_a_stable_order();
    void recursive_survives_loops_and_unreadable_folders();
    void keep_tree_keeps_videos_of_one_name_apart();
    void shards_together_make_one_run();
    void files_from_reads_names_data();
    void files_from_reads_names();
    void from_colors_draws_what_a_scan_would_have_drawn();
    void from_colors_refuses_malformed_input_data();
    void from_colors_refuses_malformed_input();
    void option_clashes_are_usage_errors_data();
    void option_clashes_are_usage_errors();
    void summary_closes_a_batch_on_a_terminal();
    void incomplete_scans_warn_data();
    void incomplete_scans_warn();
    void videos_sharing_a_palette_name_keep_the_first_data();
    void videos_sharing_a_palette_name_keep_the_first();
};

void CliBatchTest::skip_existing_leaves_made_palettes_alone() {
    TempDir dir;
    const fs::path a = make_clip(dir / "a.avi");
    // Not a video at all: a skip must not even open it.
    std::ofstream(dir / "b.avi") << "not a video\n";
    const fs::path b = dir / "b.avi";
    const fs::path c = make_clip(dir / "c.avi");
    // The planted text is not an image, so b can only be skipped because a file of the palette's
    // name is there, whatever it holds.
    std::ofstream(dir / "b_palette_vibrant.png") << "made earlier";
    // Gives a a real palette before the batch; its bytes are kept to show later that the batch did
    // not write it anew.
    QVERIFY(run({"-r", "64", text(a)}).exit_code == 0);
    const std::string a_palette = file_bytes(dir / "a_palette_vibrant.png");

    const Result result = run({"--skip-existing", "-r", "64", text(a), text(b), text(c)});
    QCOMPARE(result.exit_code, 0);
    // One line per video in argument order, skipped ones included, so the output still accounts
    // for the whole batch.
    QCOMPARE(QString::fromUtf8(result.out), text(a) + " -> " + text(dir / "a_palette_vibrant.png") +
                                                " (already there, skipped)\n" + text(b) + " -> " +
                                                text(dir / "b_palette_vibrant.png") +
                                                " (already there, skipped)\n" + text(c) + " -> " +
                                                text(dir / "c_palette_vibrant.png") + "\n");
    QCOMPARE(file_bytes(dir / "a_palette_vibrant.png"), a_palette);
    QCOMPARE(file_bytes(dir / "b_palette_vibrant.png"), std::string("made earlier"));
    QVERIFY(is_png(dir / "c_palette_vibrant.png"));

    // In JSON, and with another profile: its palette is another file, so it is made.
    const Result json = run({"--skip-existing", "--json", "-r", "64", text(a), "-p", "mode"});
    QCOMPARE(json.exit_code, 0);
    // value(0) yields an empty object when nothing was printed, so a silent run fails this
    // comparison instead of reading past the list's end.
    QCOMPARE(json_lines(json.out).value(0)["output"].toString(), text(dir / "a_palette_mode.png"));
    const Result again = run({"--skip-existing", "--json", "-r", "64", text(a), text(b)});
    const QList<QJsonObject> lines = json_lines(again.out);
    QCOMPARE(again.exit_code, 0);
    QCOMPARE(lines.size(), 2);
    // A skipped line has exactly these four keys: there is no "colors", because the video was not
    // scanned.
    QCOMPARE(keys_of(lines[0]), (QStringList{"output", "profile", "skipped", "video"}));
    QCOMPARE(lines[0]["skipped"].toBool(), true);
    QCOMPARE(lines[1]["output"].toString(), text(dir / "b_palette_vibrant.png"));
}

void CliBatchTest::recursive_descends_folders_in_a_stable_order() {
    TempDir dir;
    for (const char* folder : {"b", "a", "a/z", "a/m", "empty"}) {
        fs::create_directories(dir / folder);
    }
    // The clips are made in an order unlike the expected one, so a listing that merely followed
    // creation order would not pass.
    for (const char* clip :
         {"top.avi", "a/z/3.avi", "a/m/2.avi", "a/1.avi", "b/4.avi", "a/n.avi"}) {
        make_clip(dir / clip);
    }
    // A regular file without a video's extension: it must be left out quietly, since the run is
    // expected to exit with 0. The folder "empty" must not count as a failure either.
    std::ofstream(dir / "a" / "notes.txt") << "x";
    ::mkfifo((dir / "a" / "fifo.mp4").c_str(), 0600);  // not a regular file: never queued
    const Result result = run({"-R", "--colors-only", "--wedges", "2", text(dir.path())});

    QCOMPARE(result.exit_code, 0);
    QStringList videos;
    for (const QJsonObject& line : json_lines(result.out)) {
        videos << line["video"].toString();
    }
    // Within a folder, files and subfolders are sorted together by name: in a, the folder m comes
    // between 1.avi and n.avi, and z follows n.avi. Listing files first and folders afterwards
    // would put a/n.avi before a/m/2.avi and fail.
    QCOMPARE(videos,
             (QStringList{text(dir / "a/1.avi"), text(dir / "a/m/2.avi"), text(dir / "a/n.avi"),
                          text(dir / "a/z/3.avi"), text(dir / "b/4.avi"), text(dir / "top.avi")}));
    // Without -R only the folder's own videos; the pipe is passed over there too.
    const Result flat = run({"--colors-only", "--wedges", "2", text(dir / "a")});
    QCOMPARE(flat.exit_code, 0);
    videos.clear();
    for (const QJsonObject& line : json_lines(flat.out)) {
        videos << line["video"].toString();
    }
    QCOMPARE(videos, (QStringList{text(dir / "a/1.avi"), text(dir / "a/n.avi")}));
}

void CliBatchTest::recursive_survives_loops_and_unreadable_folders() {
    TempDir dir;
    fs::create_directories(dir / "a" / "closed");
    make_clip(dir / "a" / "1.avi");
    make_clip(dir / "a" / "closed" / "hidden.avi");
    fs::create_directory_symlink(dir.path(), dir / "a" / "up");  // a loop back to the top
    make_clip(dir / "z.avi");
    fs::permissions(dir / "a" / "closed", fs::perms::none);
    // Must be asked while the permissions are still taken away. Root can read the folder
    // regardless, and the checks at the end branch on this answer.
    const bool closed = ::access((dir / "a" / "closed").c_str(), R_OK) != 0;  // root reads all
    const Result result = run({"-R", "--colors-only", "--wedges", "2", text(dir.path())});
    // Given back before the first check, because a failing QVERIFY or QCOMPARE returns at once and
    // would leave a folder that an ordinary user can neither list nor empty.
    fs::permissions(dir / "a" / "closed", fs::perms::owner_all);

    QStringList videos;
    for (const QJsonObject& line : json_lines(result.out)) {
        // Only lines with colours count as scanned videos, so a line that reports a failure would
        // not upset the counts below.
        if (line.contains("colors")) {
            videos << line["video"].toString();
        }
    }
    QVERIFY(videos.contains(text(dir / "a/1.avi")));
    QVERIFY(videos.contains(text(dir / "z.avi")));
    QCOMPARE(videos.count(text(dir / "a/1.avi")), 1);  // the loop did not list it again
    if (closed) {
        QCOMPARE(result.exit_code, 1);
        QVERIFY2(result.err.contains((text(dir / "a/closed") + ": Permission denied\n").toUtf8()),
                 result.err.constData());
        // Just a/1.avi and z.avi: the closed folder costs the run its success but does not stop
        // the videos after it. Where the folder is readable, hidden.avi makes three.
        QCOMPARE(videos.size(), 2);
    } else {
        QCOMPARE(result.exit_code, 0);
        QCOMPARE(videos.size(), 3);
    }
}

// Two videos of one name in different folders: with --keep-tree each palette goes to its own
// folder under -o, created on the way; a resumed run and the colours drawn again find the same
// places; a folder that cannot be made fails only its video.
void CliBatchTest::keep_tree_keeps_videos_of_one_name_apart() {
    TempDir dir;
    TempDir out;
    fs::create_directories(dir / "a" / "deep");
    fs::create_directories(dir / "b");
    fs::create_directories(dir / "c");
    make_clip(dir / "a" / "deep" / "clip.avi");
    // Twelve frames of one colour, unlike what make_clip is given elsewhere, so that the two
    // palettes named clip differ and a mix-up shows in their bytes.
    write_flat_video(dir / "b" / "clip.avi", std::vector<RgbColor>(12, RgbColor{200, 40, 10}));
    make_clip(dir / "c" / "clip.avi");
    // A regular file holds the name c, so the folder for the third video cannot be created,
    // whichever user runs the test.
    std::ofstream(out / "c") << "a file where the folder c would go";
    // A folder shared by several logins: what --keep-tree makes in it stays open to them all.
    fs::permissions(out.path(), fs::perms::all);
    // Under this umask a plainly created folder would get at most 0755. The check below wants
    // 0777, as on the output folder, so the program has to widen the folders it makes itself. The
    // umask belongs to the whole process, hence the old value is put back right after the run.
    const mode_t umask_before = ::umask(022);

    const QStringList options{"--json", "-r", "64", "-o", text(out.path()), "--keep-tree"};
    const Result result = run(options + QStringList{"-R", text(dir.path())});
    ::umask(umask_before);
    QCOMPARE(result.exit_code, 1);
    // Both levels of a/deep are checked, as a folder made only on the way to the last one must be
    // open too.
    for (const char* made : {"a", "a/deep", "b"}) {
        QCOMPARE(fs::status(out / made).permissions(), fs::perms::all);
    }
    const QList<QJsonObject> lines = json_lines(result.out);
    QCOMPARE(lines.size(), 3);
    // Under -R the tree is counted from the folder given: a/deep/clip.avi below it becomes
    // a/deep/clip_palette_vibrant.png below -o.
    QCOMPARE(lines[0]["output"].toString(), text(out / "a/deep/clip_palette_vibrant.png"));
    QCOMPARE(lines[1]["output"].toString(), text(out / "b/clip_palette_vibrant.png"));
    QCOMPARE(lines[2]["video"].toString(), text(dir / "c/clip.avi"));
    QVERIFY(lines[2].contains("error"));
    // With --json the failure is told twice: in the video's own line on standard output and as a
    // message on standard error.
    QVERIFY2(result.err.contains(text(dir / "c/clip.avi").toUtf8() + ": "), result.err.constData());
    const std::string a = file_bytes(out / "a/deep/clip_palette_vibrant.png");
    const std::string b = file_bytes(out / "b/clip_palette_vibrant.png");
    QVERIFY(is_png(out / "a/deep/clip_palette_vibrant.png"));
    QVERIFY(a != b);
    // Each is the palette a run into that folder alone makes.
    TempDir alone;
    // Run without --keep-tree, so the palette lands directly in the folder. Equal bytes show that
    // the tree layout changes where a palette goes, not what is drawn.
    QCOMPARE(run({"-r", "64", "-o", text(alone.path()), text(dir / "b/clip.avi")}).exit_code, 0);
    QCOMPARE(file_bytes(alone / "clip_palette_vibrant.png"), b);

    // Resumed, every palette is found where the first run put it.
    const Result resumed = run(options + QStringList{"--skip-existing", "-R", text(dir.path())});
    // The file c still blocks the third video, so only the first two lines are checked for a skip
    // and the exit code is left alone.
    const QList<QJsonObject> again = json_lines(resumed.out);
    QCOMPARE(again.size(), 3);
    QCOMPARE(again[0]["skipped"].toBool(), true);
    QCOMPARE(again[1]["skipped"].toBool(), true);

    // Named directly, a video keeps the folders of its name (its root dropped).
    const QString below = QString::fromStdString((dir / "b").relative_path().native());
    const Result named = run(options + QStringList{text(dir / "b/clip.avi")});
    QCOMPARE(named.exit_code, 0);
    const QString nested = text(out.path()) + "/" + below + "/clip_palette_vibrant.png";
    QCOMPARE(json_lines(named.out).value(0)["output"].toString(), nested);
    QCOMPARE(file_bytes(fs::path(nested.toStdString())), b);

    // The colours drawn again lay their palettes out by the same rule, from the lines' names.
    TempDir drawn;
    QByteArray colors;
    // Only the two lines that succeeded are fed back, the third being an error. Each is written
    // compactly because the input holds one object per line, and an indented one would span
    // several.
    for (const QJsonObject& line : lines.mid(0, 2)) {
        colors += QJsonDocument(line).toJson(QJsonDocument::Compact) + "\n";
    }
    const Result redrawn =
        run({"--from-colors", "-", "-r", "64", "--keep-tree", "-o", text(drawn.path())}, colors);
    QCOMPARE(redrawn.exit_code, 0);
    // The lines name their videos by full path, and no root folder is given here. The palettes
    // therefore lie below the whole path of dir, not directly below a and b as in the first run.
    const QString top = QString::fromStdString(dir.path().relative_path().native());
    QCOMPARE(file_bytes(drawn / (top + "/a/deep/clip_palette_vibrant.png").toStdString()), a);
    QCOMPARE(file_bytes(drawn / (top + "/b/clip_palette_vibrant.png").toStdString()), b);
}

// N processes with --shard K/N, K = 1 to N, process every video of the list once, each shard
// in the list's order; a shard beyond the list is empty and still a success.
void CliBatchTest::shards_together_make_one_run() {
    TempDir dir;
    QStringList clips;
    for (int i = 0; i < 5; ++i) {
        clips << text(make_clip(dir / ("clip " + std::to_string(i) + ".avi")));
    }
    const fs::path list = dir / "videos.list";
    // Clips 2 to 4 come from the list, while 0 and 1 are given as arguments. The shards must
    // divide the joined sequence, not each source by itself.
    std::ofstream(list) << clips.mid(2).join('\n').toStdString() << '\n';
    const QStringList options{"--colors-only", "--wedges",     "2",       clips[0],
                              clips[1],        "--files-from", text(list)};
    QStringList videos;
    for (const char* shard : {"1/3", "2/3", "3/3"}) {
        const Result result = run(options + QStringList{"--shard", shard});
        QCOMPARE(result.exit_code, 0);
        for (const QJsonObject& line : json_lines(result.out)) {
            videos << line["video"].toString();
        }
    }
    // Videos are dealt out in turn rather than in blocks: of the clips 0 to 4, shard 1/3 takes 0
    // and 3, shard 2/3 takes 1 and 4, and shard 3/3 takes 2. Comparing the whole list also shows
    // that no clip is missing or done twice.
    QCOMPARE(videos, (QStringList{clips[0], clips[3], clips[1], clips[4], clips[2]}));

    // The folder holds five videos: a sixth shard has none.
    const Result beyond = run({"--json", "--shard", "6/6", "-r", "64", text(dir.path())});
    QCOMPARE(beyond.exit_code, 0);
    // Both streams stay empty, so a script that starts more processes than there are videos gets
    // neither stray lines nor warnings.
    QCOMPARE(beyond.out, QByteArray());
    QCOMPARE(beyond.err, QByteArray());
    for (const auto& item : fs::directory_iterator(dir.path())) {
        QVERIFY2(item.path().extension() != ".png", item.path().c_str());
    }
}

// Crosses the two separators with the two sources, as each pairing must give the same names.
void CliBatchTest::files_from_reads_names_data() {
    QTest::addColumn<bool>("null");
    QTest::addColumn<bool>("standard_input");
    QTest::newRow("lines in a file") << false << false;
    QTest::newRow("lines on standard input") << false << true;
    QTest::newRow("NUL-separated in a file") << true << false;
    QTest::newRow("NUL-separated on standard input") << true << true;
}

void CliBatchTest::files_from_reads_names() {
    QFETCH(bool, null);
    QFETCH(bool, standard_input);
    TempDir dir;
    // The leading space must survive: a reader that trimmed its lines would look for a file that
    // does not exist.
    const fs::path first = make_clip(dir / " leading space.avi");
    const fs::path second = make_clip(dir / "second.avi");
    const fs::path third = make_clip(dir / "with\nnewline.avi");
    const fs::path argument = make_clip(dir / "argument.avi");
    std::vector<fs::path> listed = {first, second};
    if (null) {
        listed.push_back(third);  // only a NUL-separated list can name it
    }
    QByteArray list;
    for (const fs::path& video : listed) {
        // The native bytes of the path go into the list, without quoting or escaping, followed by
        // the separator of this row.
        list += QByteArray::fromStdString(video.native()) + (null ? '\0' : '\n');
    }
    // The NUL is built by count, because QByteArray("\0") stops at the terminator and would be
    // empty, leaving the extra entry out of the list.
    list += null ? QByteArray(1, '\0') : QByteArray("\n");  // an empty entry is passed over
    const fs::path list_file = dir / "list.txt";
    std::ofstream(list_file, std::ios::binary) << list.toStdString();

    QStringList arguments{
        "--colors-only", "--wedges", "2", "--files-from", standard_input ? "-" : text(list_file),
        text(argument)};
    if (null) {
        arguments << "-0";
    }
    const Result result = run(arguments, standard_input ? list : QByteArray());

    QCOMPARE(result.exit_code, 0);
    QStringList videos;
    for (const QJsonObject& line : json_lines(result.out)) {
        videos << line["video"].toString();
    }
    // The argument comes first although it stands after --files-from on the command line: names
    // given directly precede those of the list, which keep the list's order.
    QStringList expected{text(argument)};
    for (const fs::path& video : listed) {
        expected << text(video);
    }
    QCOMPARE(videos, expected);
}

void CliBatchTest::from_colors_draws_what_a_scan_would_have_drawn() {
    TempDir dir;
    TempDir again;
    std::vector<RgbColor> frames;
    frames.reserve(48);
    for (int i = 0; i < 48; ++i) {
        // Red climbs from 0 to 235 and blue falls from 250 to 15 over the 48 frames, so the values
        // fit a byte. No two frames are alike, so colours drawn in a wrong order would change the
        // picture.
        frames.push_back(
            {static_cast<std::uint8_t>(i * 5), 40, static_cast<std::uint8_t>(250 - i * 5)});
    }
    const fs::path clip = dir / "ramp.avi";
    write_flat_video(clip, frames);
    const Result colors = run({"--colors-only", "-p", "average", "--wedges", "24", text(clip)});
    QCOMPARE(colors.exit_code, 0);
    // Without -o the palette goes beside the clip, in dir. That file is the reference for the byte
    // comparison and, later, the one --skip-existing finds.
    const Result scan = run({"-p", "average", "--wedges", "24", "-r", "300", "-t", text(clip)});
    QCOMPARE(scan.exit_code, 0);

    const fs::path colors_file = dir / "colors.jsonl";
    std::ofstream(colors_file) << colors.out.toStdString();
    // Neither profile nor wedge count is given: both must come from the printed line. The size and
    // -t are repeated from the scan, since the bytes could not match otherwise.
    const Result drawn = run({"--from-colors", text(colors_file), "-r", "300", "-t", "--json", "-o",
                              text(again.path())});
    QCOMPARE(drawn.exit_code, 0);
    const QList<QJsonObject> lines = json_lines(drawn.out);
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines[0]["output"].toString(), text(again / "ramp_palette_average.png"));
    QCOMPARE(lines[0]["colors"], json_lines(colors.out)[0]["colors"]);
    // Byte for byte the palette of the scan: same colours, same size, same background.
    QCOMPARE(file_bytes(again / "ramp_palette_average.png"),
             file_bytes(dir / "ramp_palette_average.png"));

    // From standard input, into the video's folder, at another size.
    const Result piped = run(
        {"--from-colors", "-", "-r", "64", "--skip-existing", "-o", text(dir.path())}, colors.out);
    // The scan's palette, made with -r 300, is already in that folder. It counts as done although
    // 64 is asked for now, so the size plays no part in a skip.
    QCOMPARE(piped.exit_code, 0);
    QVERIFY(piped.out.endsWith(" (already there, skipped)\n"));
}

void CliBatchTest::from_colors_refuses_malformed_input_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("message");
    const QByteArray good = R"({"video": "a.mp4", "profile": "Mode", "colors": [[1,2,3]]})";
    QTest::newRow("not JSON") << QByteArray("colors: red\n") << "line 1: not a JSON object";
    QTest::newRow("a list, not an object")
        << QByteArray("[1,2,3]\n") << "line 1: not a JSON object";
    // Lines and colours are both counted from 1: [4,5] is the second colour of the second line.
    QTest::newRow("a colour of two values")
        << good + "\n" + R"({"video": "b.mp4", "profile": "Mode", "colors": [[1,2,3],[4,5]]})"
        << "line 2: colour 2 is not a list of three values";
    QTest::newRow("a value above 255")
        << QByteArray(R"({"video": "b.mp4", "profile": "Mode", "colors": [[1,256,3]]})")
        << "line 1: colour 1 has a value that is not a whole number from 0 to 255";
    QTest::newRow("a negative value")
        << QByteArray(R"({"video": "b.mp4", "profile": "Mode", "colors": [[-1,2,3]]})")
        << "line 1: colour 1 has a value that is not a whole number from 0 to 255";
    QTest::newRow("a fraction")
        << QByteArray(R"({"video": "b.mp4", "profile": "Mode", "colors": [[1.5,2,3]]})")
        << "line 1: colour 1 has a value that is not a whole number from 0 to 255";
    QTest::newRow("a value as text")
        << QByteArray(R"({"video": "b.mp4", "profile": "Mode", "colors": [["1",2,3]]})")
        << "line 1: colour 1 has a value that is not a whole number from 0 to 255";
    // Shows the lower bound; the message names both ends of the allowed range.
    QTest::newRow("no colours") << QByteArray(
                                       R"({"video": "b.mp4", "profile": "Mode", "colors": []})")
                                << "line 1: 0 colours; a palette has 1 to 3600";
    QTest::newRow("unknown profile")
        << QByteArray(R"({"video": "b.mp4", "profile": "Sepia", "colors": [[1,2,3]]})")
        << "line 1: no known \"profile\"";
    QTest::newRow("no video") << QByteArray(R"({"profile": "Mode", "colors": [[1,2,3]]})")
                              << "line 1: no \"video\" name";
    // Read up to its NUL, the palette's name would be victim.txt: another file altogether.
    QTest::newRow("a NUL in the name")
        << good + "\n" +
               R"({"video": "x/victim.txt\u0000.mp4", "profile": "Mode", "colors": [[1,2,3]]})"
        << "line 2: the \"video\" name holds a NUL character";
    // These paths end in a slash or in a dot entry, so they leave no stem to name a palette after.
    // "x/.." and "../." show that the last part decides, not the whole text.
    for (const char* video : {"/", ".", "..", "x/..", "../."}) {
        QTest::newRow(qPrintable(QStringLiteral("named '%1'").arg(video)))
            << good + "\n" + R"({"video": ")" + video +
                   R"(", "profile": "Mode", "colors": [[1,2,3]]})"
            << "line 2: the \"video\" name ends in no file name";
    }
    // Blank lines are passed over rather than called malformed, so the complaint is about the
    // input as a whole and carries no line number.
    QTest::newRow("empty") << QByteArray("\n\n") << "no colour lines";
}

void CliBatchTest::from_colors_refuses_malformed_input() {
    QFETCH(QByteArray, input);
    QFETCH(QString, message);
    TempDir dir;
    const Result result = run({"--from-colors", "-", "-r", "64", "-o", text(dir.path())}, input);

    QCOMPARE(result.exit_code, 2);
    // The lone "-" is the input's name as given on the command line. The expected text is the
    // entire standard error, so one fault must give one message and no usage hint.
    QCOMPARE(QString::fromUtf8(result.err), "tondoreel: -: " + message + "\n");
    QCOMPARE(result.out, QByteArray());
    // In rows whose first line is good, the palette of a.mp4 must be missing too. That requires
    // reading the whole input before anything is drawn.
    QVERIFY(names_in(dir.path()).empty());  // nothing drawn from a damaged file
}

void CliBatchTest::option_clashes_are_usage_errors_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // The x.mp4 of these rows is never created. The clash has to be reported before any video is
    // looked for, or the message would be about a missing file.
    QTest::newRow("--null without a list")
        << QStringList{"-0", "x.mp4"} << "--null only applies to --files-from";
    QTest::newRow("skipping without palettes")
        << QStringList{"--skip-existing", "--colors-only", "x.mp4"}
        << "--skip-existing needs palette files; --colors-only writes none";
    QTest::newRow("drawing without palettes")
        << QStringList{"--from-colors", "-", "--colors-only"}
        << "--from-colors draws palettes; --colors-only draws none";
    QTest::newRow("drawing with a profile")
        << QStringList{"--from-colors", "-", "-p", "mode"}
        << "--from-colors takes each palette's profile from its line, not from --profile";
    QTest::newRow("drawing with videos")
        << QStringList{"--from-colors", "-", "x.mp4"}
        << "--from-colors takes no videos or folders: its lines name them";
    // %DIR% stands for the test's folder, which does not exist yet while the table is being
    // filled. The test puts the real path into both columns.
    QTest::newRow("unreadable list") << QStringList{"--files-from", "%DIR%/absent"}
                                     << "Cannot read the list '%DIR%/absent': No such file or "
                                        "directory";
    // Nothing is passed as standard input here, so the list is readable but empty. This is a usage
    // error rather than a batch of no videos, unlike a shard beyond the end of a list.
    QTest::newRow("empty list") << QStringList{"--files-from", "-"}
                                << "The list '-' names no video or folder";
}

void CliBatchTest::option_clashes_are_usage_errors() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    TempDir dir;
    // Arguments and message must receive the same path, since the program quotes the list's name
    // as it was given.
    arguments.replaceInStrings("%DIR%", text(dir.path()));
    message.replace("%DIR%", text(dir.path()));
    const Result result = run(arguments);

    QCOMPARE(result.exit_code, 2);
    QCOMPARE(QString::fromUtf8(result.err),
             "tondoreel: " + message + "\nTry 'tondoreel --help' for more information.\n");
}

void CliBatchTest::summary_closes_a_batch_on_a_terminal() {
    TempDir dir;
    const fs::path a = make_clip(dir / "a.avi");
    const fs::path b = make_clip(dir / "b.avi");
    // Sets up one video of each outcome: a is skipped because of this file, b is drawn, and c.mp4
    // does not exist and fails. This gives the 1 done, 1 failed, 1 skipped expected below.
    std::ofstream(dir / "a_palette_vibrant.png") << "made earlier";
    Result result;
    if (!run_on_terminal({"-r", "64", "--skip-existing", text(a), text(b), text(dir / "c.mp4")},
                         result)) {
        QSKIP("No pseudo-terminal available here");
    }
    QCOMPARE(result.exit_code, 1);
    // The terminal turns each newline into "\r\n". The one in front requires the summary to start
    // on a line of its own, and endsWith requires that nothing follows it.
    QVERIFY2(result.err.endsWith("\r\n1 done, 1 failed, 1 skipped, 0 with warnings\r\n"),
             result.err.constData());

    // b got its palette in the run above, so both videos are skipped now; a batch of two through a
    // pipe must still print no summary.
    const Result piped = run({"-r", "64", "--skip-existing", text(a), text(b)});
    QVERIFY(!piped.err.contains("done,"));  // only on a terminal
}

void CliBatchTest::incomplete_scans_warn_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("line");   // whether the warning line is printed
    QTest::addColumn<int>("status");  // for the run of the damaged clip
    QTest::newRow("plain") << QStringList{} << true << 0;
    // -q hides the warning only while the run counts as a success. With --strict the same damage
    // gives exit code 1, and the line is printed despite -q so that the failure has a stated
    // reason.
    QTest::newRow("quiet") << QStringList{"-q"} << false << 0;
    QTest::newRow("JSON") << QStringList{"--json"} << true << 0;
    QTest::newRow("strict") << QStringList{"--strict"} << true << 1;
    QTest::newRow("strict and quiet") << QStringList{"--strict", "-q"} << true << 1;
}

// An AVI cut in half still claims all its frames in its header: the plan asks for frames that
// are not there, and the wedges after the cut stay black.
void CliBatchTest::incomplete_scans_warn() {
    QFETCH(QStringList, options);
    QFETCH(bool, line);
    QFETCH(int, status);
    TempDir dir;
    const fs::path cut = make_clip(dir / "cut.avi", 48);
    // How many frames survive the cut depends on how the clip was encoded, so the checks below
    // compare the program's own numbers with each other instead of fixing a count.
    fs::resize_file(cut, fs::file_size(cut) / 2);
    const fs::path clean = make_clip(dir / "clean.avi", 48);
    const QStringList common = options + QStringList{"-r", "64", "--wedges", "24"};

    const Result damaged = run(common + QStringList{text(cut)});
    QCOMPARE(damaged.exit_code, status);
    QVERIFY(is_png(dir / "cut_palette_vibrant.png"));  // the palette is made either way
    const QRegularExpression warning(
        "^" + QRegularExpression::escape(text(cut)) +
            ": warning: ([0-9]+) of 24 planned frames could not be read; wedges ([0-9]+)\u2013"
            "23 are black$",
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = warning.match(QString::fromUtf8(damaged.err));
    QCOMPARE(match.hasMatch(), line);
    // Counted over the whole output, so a second warning in other words would be noticed as well.
    QCOMPARE(damaged.err.count("warning"), line ? 1 : 0);
    if (options.contains("--json")) {
        const QJsonObject result = json_lines(damaged.out).value(0);
        const qint64 planned = result["frames_planned"].toInteger();
        const qint64 read = result["frames_read"].toInteger();
        QCOMPARE(planned, 24);
        QVERIFY(read > 0 && read < planned);
        // The JSON fields and the warning must agree: with 11 of 24 frames read, the line has to
        // say 13. The captures are filled here because the JSON row expects a warning.
        QCOMPARE(QString::number(planned - read), match.captured(1));
        const QJsonArray empty = result["empty_wedges"].toArray();
        QVERIFY(!empty.isEmpty());
        // Wedges are numbered from 0, so the last of 24 is 23. The list must begin where the
        // warning says and reach the end of the palette.
        QCOMPARE(QString::number(empty.first().toInt()), match.captured(2));
        QCOMPARE(empty.last().toInt(), 23);
        QCOMPARE(result["colors"].toArray()[23].toArray(), (QJsonArray{0, 0, 0}));
    }

    // The counterpart with an undamaged clip under the same options: even --strict must then exit
    // with 0 and print no warning.
    const Result whole = run(common + QStringList{text(clean)});
    QCOMPARE(whole.exit_code, 0);
    QVERIFY2(!whole.err.contains("warning"), whole.err.constData());
}

void CliBatchTest::videos_sharing_a_palette_name_keep_the_first_data() {
    QTest::addColumn<QString>("first");   // in the test's folder
    QTest::addColumn<QString>("second");  // the same stem
    QTest::addColumn<bool>("output_folder");
    // The two rows differ in how the names meet: two extensions in one folder, or two folders
    // whose palettes are sent to one place by -o.
    QTest::newRow("side by side, beside the videos") << "clip.mp4"
                                                     << "clip.mkv" << false;
    QTest::newRow("two folders, one -o folder") << "h264.m4v"
                                                << "sub1/h264.mkv" << true;
}

// Palettes are named after the stem alone: the second video must neither replace the first
// one's palette nor, when the run is resumed, pass for done because that palette is there.
void CliBatchTest::videos_sharing_a_palette_name_keep_the_first() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, output_folder);
    TempDir dir;
    TempDir alone;
    fs::create_directories(dir / "sub1");
    fs::create_directories(dir / "out");
    const fs::path a = dir / first.toStdString();
    const fs::path b = dir / second.toStdString();
    // Red and blue clips, so that the palette's bytes tell which of the two videos it came from.
    write_flat_video(a, RgbColor{220, 30, 30}, SHORT_CLIP_FRAMES, {.fourcc = "mp4v"});
    write_flat_video(b, RgbColor{30, 30, 220}, SHORT_CLIP_FRAMES, {.fourcc = "XVID"});
    const std::string palette_name = a.stem().string() + "_palette_vibrant.png";
    const fs::path palette = (output_folder ? dir / "out" : dir.path()) / palette_name;
    const QStringList to_folder =
        output_folder ? QStringList{"-o", text(dir / "out")} : QStringList{};
    // Made in a folder of its own, where nothing can clash, as the reference for the first video's
    // palette.
    QCOMPARE(run({"-r", "64", "-o", text(alone.path()), text(a)}).exit_code, 0);
    const std::string palette_of_a = file_bytes(alone / palette_name);
    const QString clash = text(b) + ": Its palette " + text(palette) +
                          " would overwrite the palette of " + text(a) + "\n";

    const Result sequential = run(QStringList{"-q", "-r", "64", text(a), text(b)} + to_folder);
    QCOMPARE(sequential.exit_code, 1);
    // The clash must be the only message: -q does not silence a failure, and the first video
    // passes without a word.
    QCOMPARE(QString::fromUtf8(sequential.err), clash);
    QCOMPARE(file_bytes(palette), palette_of_a);

    const Result resumed =
        run(QStringList{"--skip-existing", "--json", "-r", "64", text(a), text(b)} + to_folder);
    QCOMPARE(resumed.exit_code, 1);
    const QList<QJsonObject> lines = json_lines(resumed.out);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0]["skipped"].toBool(), true);
    QCOMPARE(lines[1]["video"].toString(), text(b));
    // The palette that b would write does exist, so a check for the file alone would skip b. The
    // run must remember that the name belongs to a, even though a itself was skipped.
    QVERIFY(!lines[1].contains("skipped"));
    // The JSON error leaves out the "video: " prefix of the message on standard error. Cutting the
    // length of b's name plus 2 for the colon and space leaves the text to compare, and the
    // newline at its end is added to the JSON side.
    QCOMPARE(lines[1]["error"].toString() + "\n", clash.mid(text(b).size() + 2));
    QCOMPARE(file_bytes(palette), palette_of_a);

    // Drawing from printed colours names the palettes alike, and keeps the first alike. Colour
    // lines only ever draw into a named folder (or the working one): the palettes' folder here.
    const Result colors = run({"--colors-only", text(a), text(b)});
    // Removed so that the last comparison can only pass if this run draws the palette of a again;
    // the old file would satisfy it unaided.
    fs::remove(palette);
    const Result drawn = run(
        {"-q", "--from-colors", "-", "-r", "64", "-o", text(palette.parent_path())}, colors.out);
    QCOMPARE(drawn.exit_code, 1);
    QCOMPARE(QString::fromUtf8(drawn.err), clash);
    QCOMPARE(file_bytes(palette), palette_of_a);
}

}  // namespace tondoreel::testing

// Supplies a main that sets up a QCoreApplication, so the tests need no display. The moc file is
// included below because a class with Q_OBJECT defined in a .cpp file needs its generated code in
// the same unit.
QTEST_GUILESS_MAIN(tondoreel::testing::CliBatchTest)
#include "cli_batch_test.moc"
