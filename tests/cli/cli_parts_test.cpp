/*
 * Checks the pieces that make up the command-line program by calling them in process: option
 * parsing, collecting inputs, sharding, placing palettes in a kept tree, writing and reading JSON
 * lines, name lists and the progress display. Tests that come as a pair are table-driven: the
 * function ending in `_data` fills rows, and its partner fetches one row and compares the results.
 * Every row runs between `init` and `cleanup`, which give it a temporary folder of its own, so no
 * row depends on files left by another. Much of the output is compared byte for byte, so rewording
 * a message or reordering JSON keys breaks tests here.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <algorithm>
#include <fstream>

#include "batch/name_text.h"
#include "cli_options.h"
#include "color_lines.h"
#include "core/naming/output_name.h"
#include "input_files.h"
#include "input_shard.h"
#include "input_tree.h"
#include "json_output.h"
#include "name_list.h"
#include "progress_display.h"
#include "test_video.h"

namespace tondoreel::testing {

namespace fs = std::filesystem;

namespace {

// The unnamed stream closes at the end of the statement, so the one-byte file is complete on
// return. The parent folder must exist already, as a stream creates no folders.
void touch(const fs::path& path) {
    std::ofstream(path) << "x";
}

// Text with UTF-16 units as written, lone surrogates included.
QString utf16(std::u16string_view units) {
    // QChar is a 16-bit unit, so the units are copied as they stand. Going through a UTF-8
    // conversion instead would replace the lone surrogates these tests depend on.
    return QString(reinterpret_cast<const QChar*>(units.data()),
                   static_cast<qsizetype>(units.size()));
}

// Puts the program's name first, as in argv. The parser must not count it as an input: the row
// "defaults" expects `a.mp4` alone.
QStringList command(const QStringList& arguments) {
    return QStringList{"tondoreel"} + arguments;
}

}  // namespace

// Qt Test finds the tests through the private slots, so a new test must be declared there to run.
// A slot named like another plus `_data` supplies that one's rows, which ties the two names
// together.
class CliPartsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void accepted_arguments_data();
    void accepted_arguments();
    void usage_errors_data();
    void usage_errors();
    void help_and_version_stop_before_running();
    void seeds_are_whole_numbers_of_32_bits_data();
    void seeds_are_whole_numbers_of_32_bits();

    void folders_yield_their_videos_by_name();
    void arguments_keep_their_order_and_problems_are_named();
    void walk_ends_at_once_when_told_to_stop_data();
    void walk_ends_at_once_when_told_to_stop();
    void shards_split_a_list_without_overlap();
    void kept_tree_places_each_video_below_its_argument_data();
    void kept_tree_places_each_video_below_its_argument();
    void kept_tree_of_a_walk_follows_the_folder_argument();

    void json_strings_escape_what_json_requires();
    void json_lines_have_the_documented_shape();

    void name_lists_split_on_newline_or_nul_data();
    void name_lists_split_on_newline_or_nul();
    void lists_refuse_a_name_or_line_beyond_their_bound_data();
    void lists_refuse_a_name_or_line_beyond_their_bound();
    void colour_lines_are_read_back();
    void json_lines_carry_any_name_and_profile_back_data();
    void json_lines_carry_any_name_and_profile_back();

    void progress_bar_on_a_terminal();
    void plain_lines_elsewhere_and_silence_when_quiet();

private:
    // Null outside a test: `init` fills it and `cleanup` empties it. The `_data` functions run
    // before `init`, so they can't use it and write `%DIR%` instead.
    std::unique_ptr<TempDir> _dir;
    // The path of `_dir` as display text, for arguments and expected messages. It is set together
    // with `_dir` and means nothing once that is reset.
    QString _dir_text;
};

// Qt Test calls this before each test function and again before each row of a table. `plain_file`
// stands in every test folder: one usage error needs a file where a folder is expected, and the
// folder listing shows that a file without a video extension is passed over.
void CliPartsTest::init() {
    _dir = std::make_unique<TempDir>();
    _dir_text = display_text(_dir->path());
    touch(_dir->path() / "plain_file");
}

// Runs after a failed row as well, so the folder object of one row doesn't live on into the next.
void CliPartsTest::cleanup() {
    _dir.reset();
}

// Each row must stream its values in the order in which the columns are added, with exactly
// matching types, or Qt Test aborts. `%DIR%` marks the place of the test folder, which doesn't
// exist yet when the table is built.
void CliPartsTest::accepted_arguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("profile");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("cpu");
    QTest::addColumn<int>("wedges");
    QTest::addColumn<int>("read_timeout");  // seconds
    // j json, c colours only, t transparent, q quiet, o dir, v verbose, s strict, S skip
    // existing, R recursive
    QTest::addColumn<QString>("flags");
    // What is left once the options and their values are taken out, in the order given.
    QTest::addColumn<QStringList>("inputs");

    // Profiles go through the table as int, and the checker casts the parsed profile to int to
    // compare. This one is expected wherever a row gives no `-p`.
    const int vibrant = int(ProfileType::VIBRANT);
    QTest::newRow("defaults") << QStringList{"a.mp4"} << vibrant << 4000 << 100 << 360 << 60 << ""
                              << QStringList{"a.mp4"};
    QTest::newRow("profile in lower case")
        << QStringList{"-p", "median", "a.mp4"} << int(ProfileType::MEDIAN) << 4000 << 100 << 360
        << 60 << "" << QStringList{"a.mp4"};
    QTest::newRow("profile in mixed case, long form")
        << QStringList{"--profile=HiGhLiGhT", "a.mp4"} << int(ProfileType::HIGHLIGHT) << 4000 << 100
        << 360 << 60 << "" << QStringList{"a.mp4"};
    // These are the lowest values accepted. Their neighbours 15, 24, 0 and 0 are refused in
    // `usage_errors_data`, so the two tables together fix each lower bound; the next row does the
    // same for the upper ones.
    QTest::newRow("lowest numbers")
        << QStringList{"-r", "16", "--cpu", "25", "--wedges", "1", "--read-timeout", "1", "x"}
        << vibrant << 16 << 25 << 1 << 1 << "" << QStringList{"x"};
    QTest::newRow("highest numbers")
        << QStringList{"-r",   "16384",          "--cpu", "100", "--wedges",
                       "3600", "--read-timeout", "86400", "x"}
        << vibrant << 16384 << 100 << 3600 << 86400 << "" << QStringList{"x"};
    // The flags are looked up letter by letter, so their order in the string has no meaning.
    QTest::newRow("switches") << QStringList{"-t", "-q", "--json", "x", "y"} << vibrant << 4000
                              << 100 << 360 << 60 << "jtq" << QStringList{"x", "y"};
    // One switch has three effects: `c` and `j` are both expected though `--json` is absent, and
    // the checker also demands that `write_images` is off.
    QTest::newRow("colours only implies json")
        << QStringList{"--colors-only", "x"} << vibrant << 4000 << 100 << 360 << 60 << "jc"
        << QStringList{"x"};
    QTest::newRow("existing output folder") << QStringList{"-o", "%DIR%", "x"} << vibrant << 4000
                                            << 100 << 360 << 60 << "o" << QStringList{"x"};
    QTest::newRow("batch switches")
        << QStringList{"--verbose", "--strict", "--skip-existing", "-R", "x"} << vibrant << 4000
        << 100 << 360 << 60 << "vsSR" << QStringList{"x"};
    // Two more letters: `H` means that tone mapping is switched off, and `P` that the shown
    // colours are asked for. `H` is checked in reverse, because tone mapping is on unless refused.
    QTest::newRow("colour readings")
        << QStringList{"--no-tone-map", "--shown-colors", "x"} << vibrant << 4000 << 100 << 360
        << 60 << "HP" << QStringList{"x"};
    QTest::newRow("names after -- may start with a dash")
        << QStringList{"-r", "64", "--", "-odd name.mp4"} << vibrant << 64 << 100 << 360 << 60 << ""
        << QStringList{"-odd name.mp4"};
}

// Parses one row and compares every setting, including those the row leaves alone, so an option
// that disturbs another one shows up too.
void CliPartsTest::accepted_arguments() {
    QFETCH(QStringList, arguments);
    QFETCH(int, profile);
    QFETCH(int, resolution);
    QFETCH(int, cpu);
    QFETCH(int, wedges);
    QFETCH(int, read_timeout);
    QFETCH(QString, flags);
    QFETCH(QStringList, inputs);
    arguments.replaceInStrings("%DIR%", _dir_text);

    const CliParseOutcome outcome = parse_cli_options(command(arguments));
    // Compared before the kind, so that a refused row fails with the parser's own message in the
    // log.
    QCOMPARE(outcome.error, QString());
    QCOMPARE(outcome.kind, CliParseOutcome::RUN);
    const CliOptions& o = outcome.options;
    QCOMPARE(int(o.run.profile_type), profile);
    QCOMPARE(o.run.resolution, resolution);
    // The percentage is turned into the stored limit by the program's own function, so this proves
    // that the number arrives, not that the conversion is right.
    QCOMPARE(o.run.cpu_limit, cpu_limit_of_percent(cpu));
    QCOMPARE(o.run.num_wedges, wedges);
    // The option is in seconds and the stored duration in milliseconds: the default 60 becomes
    // 60000, and the highest value 86400 becomes 86400000.
    QCOMPARE(qint64(o.run.read_timeout.count()), qint64(read_timeout) * 1000);  // milliseconds
    QCOMPARE(o.json, flags.contains('j'));
    QCOMPARE(o.colors_only(), flags.contains('c'));
    QCOMPARE(o.run.write_images, !flags.contains('c'));
    QCOMPARE(o.run.transparent_bg, flags.contains('t'));
    // Expected to be on in every row, whatever switches were given.
    QVERIFY(o.run.cancel_saves);
    QCOMPARE(o.quiet, flags.contains('q'));
    QCOMPARE(o.verbose, flags.contains('v'));
    QCOMPARE(o.strict, flags.contains('s'));
    QCOMPARE(o.skip_existing, flags.contains('S'));
    QCOMPARE(o.recursive, flags.contains('R'));
    QCOMPARE(o.run.color_request.tone_map_hdr, !flags.contains('H'));
    QCOMPARE(o.run.color_request.shown_colors, flags.contains('P'));
    // Presence is checked first, and only then is the folder read, since an empty optional must
    // not be dereferenced.
    QCOMPARE(o.run.output_folder.has_value(), flags.contains('o'));
    if (o.run.output_folder) {
        QCOMPARE(*o.run.output_folder, _dir->path());
    }
    QCOMPARE(o.inputs, inputs);
}

// Expected messages are complete texts, compared exactly. The numbers in them are written out
// rather than taken from constants, so changing a limit means changing the rows here too.
void CliPartsTest::usage_errors_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("unknown profile")
        << QStringList{"-p", "Sepia", "x"}
        << "Unknown profile 'Sepia'; choose one of: Average, Mode, Vibrant, Dominant, Median, "
           "Highlight, Weighted";
    const QString resolution = "Resolution must be a whole number from 16 to 16384, not '%1'";
    // 15 and 16385 lie just outside the range, and 99999999999 doesn't fit 32 bits. `+64` and
    // `4000.0` show that only plain digits count, even where the value would be in range. `-5`
    // must be taken as the value of `-r`, not as an option.
    for (const char* bad : {"15", "16385", "4000.0", "-5", "abc", "", "+64", "99999999999"}) {
        QTest::addRow("resolution '%s'", bad)
            << QStringList{"-r", bad, "x"} << resolution.arg(QString::fromLatin1(bad));
    }
    QTest::newRow("cpu below 25") << QStringList{"--cpu", "24", "x"}
                                  << "CPU limit must be a whole number from 25 to 100, not '24'";
    QTest::newRow("cpu above 100") << QStringList{"--cpu", "101", "x"}
                                   << "CPU limit must be a whole number from 25 to 100, not '101'";
    QTest::newRow("no wedges") << QStringList{"--wedges", "0", "x"}
                               << "Wedge count must be a whole number from 1 to 3600, not '0'";
    QTest::newRow("too many wedges")
        << QStringList{"--wedges", "3601", "x"}
        << "Wedge count must be a whole number from 1 to 3600, not '3601'";
    QTest::newRow("no read timeout")
        << QStringList{"--read-timeout", "0", "x"}
        << "Read timeout must be a whole number from 1 to 86400, not '0'";
    QTest::newRow("read timeout over a day")
        << QStringList{"--read-timeout", "86401", "x"}
        << "Read timeout must be a whole number from 1 to 86400, not '86401'";
    // `nowhere` is created by no test, while `plain_file` in the next row comes from `init`. The
    // two cases have different messages.
    QTest::newRow("missing output folder") << QStringList{"-o", "%DIR%/nowhere", "x"}
                                           << "Output folder does not exist: '%DIR%/nowhere'";
    QTest::newRow("output folder is a file") << QStringList{"-o", "%DIR%/plain_file", "x"}
                                             << "Output folder is not a folder: '%DIR%/plain_file'";
    QTest::newRow("no inputs") << QStringList{"-r", "64"} << "No video or folder given";
    const QString shard = "Shard must be K/N, whole numbers with 1 <= K <= N, not '%1'";
    // These cover K below 1, K above N, N of zero, a missing or a second slash, a sign, letters,
    // nothing at all and a leading space. The last one would pass if blanks were trimmed before
    // reading the number.
    for (const char* bad : {"0/4", "5/4", "1/0", "4", "1/4/2", "-1/4", "a/b", "", " 1/4"}) {
        QTest::addRow("shard '%s'", bad)
            << QStringList{"--shard", bad, "x"} << shard.arg(QString::fromLatin1(bad));
    }
    // Without `-o` there is no folder in which a tree could be kept, so the combination is refused
    // instead of the switch being ignored.
    QTest::newRow("tree without -o")
        << QStringList{"--keep-tree", "x"}
        << "--keep-tree needs -o: without it each palette is beside its video";
    QTest::newRow("unknown option")
        << QStringList{"--frobnicate", "x"} << "Unknown option 'frobnicate'.";
    // A group of one-letter options that holds an unknown one is named whole, with the way
    // to give it as a name; so is the argument after an option's value.
    const QString dashed =
        "'%1' was not understood (%2); to give a name that begins with '-', "
        "put -- before it: -- %1";
    // Only w, e and i are unknown: the next letter, r, is the resolution option, which takes the
    // rest, `d-name.mp4`, as its value. The letters after it are therefore not reported.
    QTest::newRow("name read as a group of options")
        << QStringList{"-weird-name.mp4"}
        << dashed.arg("-weird-name.mp4", "Unknown options: w, e, i.");
    // t and q are known, so x alone is named, and the message uses the singular.
    QTest::newRow("unknown letter after known ones")
        << QStringList{"-tqx", "a.mp4"} << dashed.arg("-tqx", "Unknown option 'x'.");
    // `-5x` belongs to `-r` and is no valid resolution, yet the unknown options of the next
    // argument are what gets reported. The v at the end of `-bad.mkv` is a known letter and so is
    // missing from the list.
    QTest::newRow("after an option's value")
        << QStringList{"-o", "%DIR%", "-r", "-5x", "-bad.mkv"}
        << dashed.arg("-bad.mkv", "Unknown options: b, a, d, ., m, k.");
    // `64x` is the value of `-r` here, and a bad one. The message must still be about `-zed`.
    QTest::newRow("a value glued to its letter hides nothing")
        << QStringList{"-r64x", "-zed"} << dashed.arg("-zed", "Unknown options: z, e, d.");
    QTest::newRow("option without its value")
        << QStringList{"x", "-r"} << "Missing value after '-r'.";
    const QString seed = "Seed must be a whole number from 0 to 4294967295, not '%1'";
    // 4294967296 is 2^32, one more than the highest seed. `1e3` and `0x10` are numbers in other
    // notations and are refused, as is a sign even on a small value.
    for (const char* bad : {"4294967296", "99999999999", "-1", "+7", "1e3", "0x10", ""}) {
        QTest::addRow("seed '%s'", bad)
            << QStringList{"--seed", bad, "x"} << seed.arg(QString::fromLatin1(bad));
    }
    // Each option here is valid by itself; it is the combination that is refused. A setting that
    // could have no effect is reported, so that nobody believes it was applied.
    QTest::newRow("seed when drawing from colours")
        << QStringList{"--seed", "7", "--from-colors", "-"}
        << "--seed applies to a scan; --from-colors computes no colours";
    QTest::newRow("reading when drawing from colours")
        << QStringList{"--shown-colors", "--from-colors", "-"}
        << "--shown-colors applies to a scan; --from-colors reads no video";
    QTest::newRow("tone mapping when drawing from colours")
        << QStringList{"--no-tone-map", "--from-colors", "-"}
        << "--no-tone-map applies to a scan; --from-colors reads no video";
    // Qt's extra help for its own options is not part of this program.
    QTest::newRow("help for the toolkit's options")
        << QStringList{"--help-all"} << "Unknown option 'help-all'.";
}

// The folder's name differs from row to row, so the placeholder is filled in both in the arguments
// and in the expected message.
void CliPartsTest::usage_errors() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    arguments.replaceInStrings("%DIR%", _dir_text);
    message.replace("%DIR%", _dir_text);

    const CliParseOutcome outcome = parse_cli_options(command(arguments));
    QCOMPARE(outcome.kind, CliParseOutcome::USAGE_ERROR);
    QCOMPARE(outcome.error, message);
    // A usage error carries the help text with it; finding one option's name there is enough to
    // show that it was filled.
    QVERIFY(outcome.help.contains("--resolution"));
}

// `-p Sepia` is a usage error on its own, as the table above shows. Next to `--help` it must not
// be: asking for help wins over a bad value.
void CliPartsTest::help_and_version_stop_before_running() {
    QCOMPARE(parse_cli_options(command({"--help", "-p", "Sepia"})).kind, CliParseOutcome::HELP);
    QCOMPARE(parse_cli_options(command({"--version"})).kind, CliParseOutcome::VERSION);
    const QString help = parse_cli_options(command({"-h"})).help;
    // A new option isn't added here by itself; list it, or nothing notices when it is missing from
    // the help.
    for (const char* option :
         {"--profile", "--resolution",   "--output-dir",    "--transparent", "--cpu",
          "--wedges",  "--read-timeout", "--json",          "--colors-only", "--quiet",
          "--verbose", "--strict",       "--skip-existing", "--recursive",   "--files-from",
          "--null",    "--from-colors",  "--keep-tree",     "--shard",       "--seed",
          "--help",    "--version"}) {
        QVERIFY2(help.contains(QLatin1String(option)), option);
    }
    QVERIFY2(!help.contains("--help-all"), qPrintable(help));
}

void CliPartsTest::seeds_are_whole_numbers_of_32_bits_data() {
    QTest::addColumn<QStringList>("arguments");
    // 64 bits wide, since 4294967295 doesn't fit a signed 32-bit int. This also leaves -1 free to
    // mean that no seed was given.
    QTest::addColumn<qint64>("seed");  // -1: none
    QTest::newRow("none") << QStringList{"x"} << qint64{-1};
    QTest::newRow("zero") << QStringList{"--seed", "0", "x"} << qint64{0};
    // Leading zeros don't make the number octal: `0042` is 42, not 34.
    QTest::newRow("leading zeros") << QStringList{"--seed=0042", "x"} << qint64{42};
    QTest::newRow("highest") << QStringList{"--seed", "4294967295", "x"} << qint64{4294967295};
}

void CliPartsTest::seeds_are_whole_numbers_of_32_bits() {
    QFETCH(QStringList, arguments);
    QFETCH(qint64, seed);
    const CliParseOutcome outcome = parse_cli_options(command(arguments));
    QCOMPARE(outcome.error, QString());
    // Zero is a seed like the others, so the test is whether a value is present, not whether it is
    // non-zero.
    QCOMPARE(outcome.options.run.random_seed.has_value(), seed >= 0);
    if (seed >= 0) {
        QCOMPARE(*outcome.options.run.random_seed, static_cast<std::uint64_t>(seed));
    }
}

// Lists a folder without recursion. Names are matched by extension regardless of case, so `a.MKV`
// counts, while `clip.mp4.part` doesn't.
void CliPartsTest::folders_yield_their_videos_by_name() {
    const fs::path& dir = _dir->path();
    for (const char* name : {"b.mp4", "a.MKV", "A.webm", "notes.txt", "clip.mp4.part"}) {
        touch(dir / name);
    }
    // A folder with a video's extension must not be taken for a video, and `deeper.mp4` must stay
    // out because the walk isn't recursive here.
    fs::create_directory(dir / "Trip.mov");
    fs::create_directory(dir / "sub");
    touch(dir / "sub" / "deeper.mp4");
    // A link whose target is gone is left out without being reported as a problem; a link to a
    // real file, `z.avi`, is listed under its own name.
    fs::create_symlink(dir / "gone.mp4", dir / "dangling.mp4");
    fs::create_symlink(dir / "b.mp4", dir / "z.avi");

    const InputSet inputs = collect_inputs({_dir_text});
    QStringList names;
    for (const InputVideo& video : inputs.videos) {
        QCOMPARE(video.path.parent_path(), dir);
        QCOMPARE(video.text, display_text(video.path));
        names << display_text(video.path.filename());
    }
    // Capitals sort before small letters, so `A.webm` precedes `a.MKV`. An order that ignored case
    // would swap them, as m comes before w.
    QCOMPARE(names, (QStringList{"A.webm", "a.MKV", "b.mp4", "z.avi"}));
    QVERIFY(inputs.problems.empty());
}

void CliPartsTest::arguments_keep_their_order_and_problems_are_named() {
    const fs::path& dir = _dir->path();
    fs::create_directory(dir / "empty");
    fs::create_directory(dir / "videos");
    touch(dir / "videos" / "v.avi");
    const QString empty = _dir_text + "/empty";
    const QString videos = _dir_text + "/videos";

    // Neither `z.txt` nor `missing.mp4` is created by this test, and both still come back as
    // videos: a name that isn't a folder isn't checked at this stage. The folder without videos
    // becomes a problem and takes no place in the list.
    const InputSet inputs = collect_inputs({"z.txt", videos, empty, "missing.mp4"});
    QCOMPARE(inputs.videos.size(), std::size_t(3));
    QCOMPARE(inputs.videos[0].text, QStringLiteral("z.txt"));  // a file is taken as given
    QCOMPARE(inputs.videos[1].path, dir / "videos" / "v.avi");
    QCOMPARE(inputs.videos[2].text, QStringLiteral("missing.mp4"));
    QCOMPARE(inputs.problems.size(), std::size_t(1));
    QCOMPARE(inputs.problems[0].text, empty);
    QCOMPARE(inputs.problems[0].message, QStringLiteral("No supported video files in folder"));
}

void CliPartsTest::walk_ends_at_once_when_told_to_stop_data() {
    QTest::addColumn<int>("answers_before_stop");  // how many times `stop` says "go on"
    QTest::addColumn<int>("videos");
    QTest::newRow("before anything") << 0 << 0;
    QTest::newRow("inside the first folder") << 3 << 0;
    QTest::newRow("in the middle of the tree") << 9 << 1;
    // 1000 is more than this small tree ever asks, so the walk finishes. The test also uses the
    // number to tell this row from the stopped ones.
    QTest::newRow("never") << 1000 << 3;
}

// An interrupt during a long walk: the walk is asked before each folder and entry, and once
// told to stop it lists nothing more, asks nothing more and reports no folder as empty.
void CliPartsTest::walk_ends_at_once_when_told_to_stop() {
    QFETCH(int, answers_before_stop);
    QFETCH(int, videos);
    const fs::path& dir = _dir->path();
    for (const char* folder : {"a/deeper", "b", "c"}) {
        fs::create_directories(dir / folder);
    }
    for (const char* video : {"a/deeper/1.mp4", "b/2.mp4", "c/3.mp4"}) {
        touch(dir / video);
    }
    int asked = 0;
    // The callback counts its own calls. With 3 in the table, the first three calls say go on and
    // the fourth says stop.
    const InputSet inputs = collect_inputs({_dir_text + "/a", _dir_text + "/b", _dir_text + "/c"},
                                           true, [&] { return ++asked > answers_before_stop; });
    const bool stopped = answers_before_stop < 1000;
    QCOMPARE(inputs.interrupted, stopped);
    QCOMPARE(static_cast<int>(inputs.videos.size()), videos);
    QVERIFY(inputs.problems.empty());
    if (stopped) {
        // One call beyond the permitted ones is the call that said stop. A higher count would mean
        // the walk went on asking afterwards.
        QCOMPARE(asked, answers_before_stop + 1);
    }
}

// Every video lands in exactly one of the N shards, in the list's order, whatever N is.
void CliPartsTest::shards_split_a_list_without_overlap() {
    const CliParseOutcome outcome = parse_cli_options(command({"--shard", "2/3", "x"}));
    QCOMPARE(outcome.kind, CliParseOutcome::RUN);
    QVERIFY(outcome.options.shard);
    QCOMPARE(outcome.options.shard->index, 2);
    QCOMPARE(outcome.options.shard->count, 3);
    QVERIFY(!parse_cli_options(command({"x"})).options.shard);

    // The counts are chosen around the ten items: 1 keeps everything, 2 and 10 divide evenly, 3
    // and 7 don't, and 11 leaves the last shard empty, which must work as well.
    for (const int count : {1, 2, 3, 7, 10, 11}) {
        std::vector<int> seen;
        for (int index = 1; index <= count; ++index) {
            std::vector<int> items{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
            keep_shard(items, {index, count});
            for (std::size_t i = 0; i < items.size(); ++i) {
                // Items equal their positions, so this fixes the rule: shard K keeps the positions
                // whose remainder by N is K - 1. For 2/3 these are 1, 4 and 7. Separate machines
                // given the same list thus agree without talking to each other.
                QCOMPARE(items[i] % count, index - 1);
                QVERIFY(i == 0 || items[i] > items[i - 1]);
            }
            seen.insert(seen.end(), items.begin(), items.end());
        }
        // Put together and sorted, the shards must give the full list again; an item lost or kept
        // twice would change it.
        std::sort(seen.begin(), seen.end());
        QCOMPARE(seen, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    }
}

void CliPartsTest::kept_tree_places_each_video_below_its_argument_data() {
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("folder");
    QTest::newRow("bare name") << "clip.mp4"
                               << "";
    QTest::newRow("relative") << "a/b/clip.mp4"
                              << "a/b";
    QTest::newRow("as find prints it") << "./a/b/clip.mp4"
                                       << "a/b";
    QTest::newRow("doubled separators") << ".//a///clip.mp4"
                                        << "a";
    // The leading slash has to go. Joining an absolute path to a folder with `/` on `fs::path`
    // drops the folder, and the palette would land outside `-o`.
    QTest::newRow("absolute") << "/srv/archive/a/clip.mp4"
                              << "srv/archive/a";
    // Leading `..` steps are dropped, as they would lead out of the output folder. In the next
    // row, `a/..` cancels out, leaving only `b`.
    QTest::newRow("climbing out") << "../../a/clip.mp4"
                                  << "a";
    QTest::newRow("climbing back in") << "a/../b/clip.mp4"
                                      << "b";
    QTest::newRow("space and quote") << "it's a dir/clip.mp4"
                                     << "it's a dir";
}

// A video named directly keeps the folders of its name, never above -o.
void CliPartsTest::kept_tree_places_each_video_below_its_argument() {
    // The test creates none of these videos, so the answer must not rely on their being there. The
    // native string is compared because path equality would hide a doubled separator.
    QFETCH(QString, video);
    QFETCH(QString, folder);
    QCOMPARE(QString::fromStdString(tree_of_named_video(video.toStdString()).native()), folder);
}

// Videos found by walking a folder argument keep their place below that folder, however the
// folder was spelled; the arguments keep their order and their problems.
void CliPartsTest::kept_tree_of_a_walk_follows_the_folder_argument() {
    const fs::path& dir = _dir->path();
    fs::create_directories(dir / "top" / "a" / "deep");
    fs::create_directories(dir / "top" / "b");
    fs::create_directory(dir / "empty");
    touch(dir / "top" / "a" / "deep" / "clip.mp4");
    touch(dir / "top" / "b" / "clip.mp4");
    touch(dir / "top" / "clip.mp4");
    touch(dir / "named.mp4");

    // The same folder spelled plainly, with a slash at the end and with a doubled one before its
    // name. All three must give the same places, or the tree would depend on how the shell
    // completed the argument.
    for (const QString& top : {_dir_text + "/top", _dir_text + "/top/", _dir_text + "//top"}) {
        const QStringList arguments{_dir_text + "/named.mp4", top, _dir_text + "/empty"};
        const InputSet inputs = collect_inputs_keeping_tree(arguments, true);
        // The ordinary collection of the same arguments serves as the reference: keeping the tree
        // may add a folder to each video but must not change which videos are found or their
        // order.
        const InputSet plain = collect_inputs(arguments, true);
        QCOMPARE(inputs.videos.size(), plain.videos.size());
        QStringList folders;
        for (std::size_t i = 0; i < inputs.videos.size(); ++i) {
            QCOMPARE(inputs.videos[i].path, plain.videos[i].path);
            folders << QString::fromStdString(inputs.videos[i].palette_folder.native());
        }
        // The directly named video was given by an absolute path, so its place is the whole folder
        // path without the root: `/tmp/x` would become `tmp/x`.
        const QString named = QString::fromStdString(dir.relative_path().native());
        // The video lying in `top` itself has an empty folder, meaning directly below the output
        // folder.
        QCOMPARE(folders, (QStringList{named, "a/deep", "b", ""}));
        QCOMPARE(inputs.problems.size(), std::size_t(1));
        QCOMPARE(inputs.problems[0].text, _dir_text + "/empty");
    }
}

void CliPartsTest::json_strings_escape_what_json_requires() {
    // Holds each kind of character that could be treated differently: quote and backslash,
    // controls with a short escape, controls without one, text beyond ASCII, and signs such as `/`
    // and `$` that need no escape and must stay as they are.
    const QString text = QString::fromUtf8("a \"q\" \\ / \n\t\r\b\f \x01\x1f é 🎬 $;'");
    QCOMPARE(json_string(text),
             QByteArray("\"a \\\"q\\\" \\\\ / \\n\\t\\r\\b\\f \\u0001\\u001f \xc3\xa9 "
                        "\xf0\x9f\x8e\xac $;'\""));
    // And a JSON reader gets the text back.
    const QByteArray wrapped = "[" + json_string(text) + "]";
    // The exact bytes above fix the form; reading them back with Qt's parser shows that the form
    // is valid JSON. The brackets are there because a document is wrapped around an array.
    QCOMPARE(QJsonDocument::fromJson(wrapped).array().at(0).toString(), text);
    // A byte of a name that is not UTF-8 travels as its surrogate escape, and comes back.
    const QString stray = utf16(u"a\xdcff\xdc80");
    QCOMPARE(json_string(stray), QByteArray("\"a\\udcff\\udc80\""));
    QCOMPARE(QJsonDocument::fromJson("[" + json_string(stray) + "]").array().at(0).toString(),
             stray);
}

void CliPartsTest::json_lines_have_the_documented_shape() {
    const WedgeColors colors = {{1, 2, 3}, {255, 0, 128}};
    const QByteArray result =
        json_result_line("v \"1\".mp4", ProfileType::DOMINANT, QString("out.png"), colors);
    QCOMPARE(result, QByteArray("{\"video\": \"v \\\"1\\\".mp4\", \"profile\": \"Dominant\", "
                                "\"output\": \"out.png\", \"colors\": [[1,2,3],[255,0,128]]}\n"));
    const QByteArray no_output =
        json_result_line("v.mp4", ProfileType::AVERAGE, std::nullopt, colors);
    // `isNull` is false for a key that is absent, so this demands an explicit `null` for the
    // output, not just a missing entry.
    QVERIFY(QJsonDocument::fromJson(no_output).object().value("output").isNull());
    const QByteArray seeded = json_result_line("v.mp4", ProfileType::DOMINANT, std::nullopt, colors,
                                               nullptr, std::uint64_t{4294967295});
    // The highest seed is printed as an unsigned number. The key stands between profile and
    // output, and in the lines above, where no seed was given, it is left out.
    QCOMPARE(seeded, QByteArray("{\"video\": \"v.mp4\", \"profile\": \"Dominant\", \"seed\": "
                                "4294967295, \"output\": null, \"colors\": "
                                "[[1,2,3],[255,0,128]]}\n"));
    // The reading is named only when it is not the plain one.
    QCOMPARE(json_result_line("v.mp4", ProfileType::MODE, std::nullopt, {{1, 2, 3}}, nullptr,
                              std::nullopt, ColorReading::plain),
             QByteArray("{\"video\": \"v.mp4\", \"profile\": \"Mode\", \"output\": null, "
                        "\"colors\": [[1,2,3]]}\n"));
    QCOMPARE(json_result_line("v.mp4", ProfileType::MODE, std::nullopt, {{1, 2, 3}}, nullptr, 3,
                              ColorReading::tone_mapped),
             QByteArray("{\"video\": \"v.mp4\", \"profile\": \"Mode\", \"seed\": 3, "
                        "\"reading\": \"tone-mapped\", \"output\": null, \"colors\": "
                        "[[1,2,3]]}\n"));
    QCOMPARE(QJsonDocument::fromJson(json_result_line("v.mp4", ProfileType::MODE, std::nullopt,
                                                      {{1, 2, 3}}, nullptr, std::nullopt,
                                                      ColorReading::shown))
                 .object()
                 .value("reading")
                 .toString(),
             QString("shown"));
    // A failed video has just these two keys, so a reader can tell it from a result by the
    // presence of `error`.
    QCOMPARE(json_error_line("v.mp4", "Could not open video file"),
             QByteArray("{\"video\": \"v.mp4\", \"error\": \"Could not open video file\"}\n"));
}

void CliPartsTest::name_lists_split_on_newline_or_nul_data() {
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<bool>("null");
    QTest::addColumn<QStringList>("names");
    // Empty lines are dropped, but blanks around a name belong to it, since file names may begin
    // or end with a space.
    QTest::newRow("lines") << QByteArray("a.mp4\n b .mp4 \n\nc\n") << false
                           << QStringList{"a.mp4", " b .mp4 ", "c"};
    QTest::newRow("no final newline") << QByteArray("a\nb") << false << QStringList{"a", "b"};
    QTest::newRow("NUL-separated, with newlines in names")
        << QByteArray("a\nb\0c\0\0", 7) << true << QStringList{"a\nb", "c"};
    QTest::newRow("stray bytes kept")
        << QByteArray("x\xff\n") << false << QStringList{utf16(u"x\xdcff")};
}

void CliPartsTest::name_lists_split_on_newline_or_nul() {
    QFETCH(QByteArray, list);
    QFETCH(bool, null);
    QFETCH(QStringList, names);
    QCOMPARE(split_name_list(list, null), names);
    // Read from a file, as it comes: the same names.
    const fs::path file = _dir->path() / "list";
    // Binary mode and `toStdString` keep every byte, NULs included. The unnamed stream is closed
    // by the end of the statement, before the list is read.
    std::ofstream(file, std::ios::binary) << list.toStdString();
    const NameList read = read_name_list(display_text(file), null);
    QCOMPARE(read.error, QString());
    QCOMPARE(read.names, names);
}

void CliPartsTest::lists_refuse_a_name_or_line_beyond_their_bound_data() {
    QTest::addColumn<QString>("kind");   // "names", "names -0" or "colours"
    QTest::addColumn<int>("length");     // of the second name or line
    QTest::addColumn<QString>("error");  // empty: read
    // The column is an int, hence the casts. The messages below spell the bounds as 65536 and
    // 1048576 bytes, so a changed constant shows up here.
    const int name = static_cast<int>(MAX_LIST_NAME_BYTES);
    const int line = static_cast<int>(MAX_COLOR_LINE_BYTES);
    QTest::newRow("name at the bound") << "names" << name << "";
    QTest::newRow("name one byte over")
        << "names" << name + 1 << "line 2 is longer than 65536 bytes";
    QTest::newRow("NUL-separated name one byte over")
        << "names -0" << name + 1 << "name 2 is longer than 65536 bytes";
    QTest::newRow("colour line at the bound") << "colours" << line << "";
    QTest::newRow("colour line one byte over")
        << "colours" << line + 1 << "line 2: longer than 1048576 bytes";
}

// Writes three entries of which the second has the length under test, so the error must name entry
// 2 and not merely the file. The separator isn't counted in the length: an entry of exactly the
// bound is read.
void CliPartsTest::lists_refuse_a_name_or_line_beyond_their_bound() {
    QFETCH(QString, kind);
    QFETCH(int, length);
    QFETCH(QString, error);
    const fs::path file = _dir->path() / "list";
    const char separator = kind == "names -0" ? '\0' : '\n';
    QByteArray first = "first.mp4";
    QByteArray second(length, 'x');
    if (kind == "colours") {
        // Two colour lines; the second padded with spaces to `length` bytes.
        first = json_result_line("a.mp4", ProfileType::MODE, std::nullopt, {{1, 2, 3}}).trimmed();
        // `trimmed` removes the newline the writer adds. The padding is trailing blanks, which
        // JSON ignores, so a line at the bound is still a valid colour line and can only fail by
        // its length.
        second = json_result_line("b.mp4", ProfileType::MODE, std::nullopt, {{4, 5, 6}}).trimmed();
        second.append(QByteArray(length - second.size(), ' '));
    }
    std::ofstream(file, std::ios::binary)
        << (first + separator + second + separator + "last.mp4" + separator).toStdString();
    if (kind == "colours") {
        const ColorLines read = read_color_lines_from(display_text(file));
        QCOMPARE(read.error, error.isEmpty() ? QStringLiteral("line 3: not a JSON object") : error);
        QVERIFY(read.lines.empty());
        return;
    }
    const NameList read = read_name_list(display_text(file), separator == '\0');
    QCOMPARE(read.error, error);
    // An error leaves no names at all, not the ones read before it, so a batch can't start on part
    // of a list.
    QCOMPARE(read.names.size(), error.isEmpty() ? 3 : 0);
    if (error.isEmpty()) {
        QCOMPARE(read.names[1].size(), length);
    }
}

void CliPartsTest::colour_lines_are_read_back() {
    // Mixes what a saved run can hold: two results, an error, an empty line made by the extra
    // newline, and a skipped video. Only the results carry colours, so two lines are expected, and
    // the others must be passed over without an error.
    const QByteArray printed =
        json_result_line(utf16(u"v\xdcff.mp4"), ProfileType::HIGHLIGHT, std::nullopt,
                         {{1, 2, 3}, {255, 0, 128}}) +
        json_error_line("broken.mp4", "Could not open video file") + "\n" +
        json_skipped_line("old.mp4", ProfileType::MODE, "old_palette_mode.png") +
        json_result_line("seeded.mp4", ProfileType::DOMINANT, std::nullopt, {{9, 8, 7}}, nullptr,
                         std::uint64_t{42});
    const ColorLines read = read_color_lines(printed);
    QCOMPARE(read.error, QString());
    QCOMPARE(read.lines.size(), std::size_t(2));
    QCOMPARE(read.lines[0].video, utf16(u"v\xdcff.mp4"));
    QCOMPARE(read.lines[0].profile, ProfileType::HIGHLIGHT);
    QCOMPARE(read.lines[0].colors, (WedgeColors{{1, 2, 3}, {255, 0, 128}}));
    QCOMPARE(read.lines[1].video, QStringLiteral("seeded.mp4"));
    QCOMPARE(read.lines[1].colors, (WedgeColors{{9, 8, 7}}));
}

// Whatever the name and profile, a line the writer prints is valid UTF-8 JSON with only the
// format's keys, and the reader takes back the very same bytes, profile and colours.
void CliPartsTest::json_lines_carry_any_name_and_profile_back_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("profile_index");
    // Grows by a three-byte character from 3 bytes to 252. With `.mp4` the file name after `/v/`
    // is 253 bytes, just below the 255 that common file systems allow, which leaves hardly any
    // room for a palette's suffix.
    QByteArray longest = "/v/";
    while (longest.size() < 250) {
        longest += "\xe6\x9d\xb1";
    }
    const std::vector<std::string> profiles = get_all_profile_names();
    const QList<QPair<const char*, QByteArray>> names = {
        {"ASCII", "clip.mp4"},
        {"UTF-8 and emoji", "/v/\xc3\xa9t\xc3\xa9 \xf0\x9f\x8e\xac.mkv"},
        {"bytes 0xff and 0xc0", "/v/a\xff\xc0.avi"},
        {"newline and escape", "/v/two\nlines\x1b[2J.mov"},
        {"quote, backslash, tab", "/v/\"q\" \\ \t.webm"},
        {"NUL-free control bytes", "/v/\x01\x1f\x7f.mp4"},
        {"longest", longest + ".mp4"},
    };
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Pairs each name with the next profile; the remainder keeps the index valid if there are
        // more names than profiles.
        QTest::newRow(names[i].first)
            << names[i].second << static_cast<int>(i % static_cast<qsizetype>(profiles.size()));
    }
}

void CliPartsTest::json_lines_carry_any_name_and_profile_back() {
    QFETCH(QByteArray, name);
    QFETCH(int, profile_index);
    const ProfileType profile =
        profile_type_from_name(get_all_profile_names()[static_cast<std::size_t>(profile_index)]);
    const QString video = exact_text_from_bytes(name.toStdString());
    const WedgeColors colors{{0, 0, 0}, {255, 255, 255}, {1, 128, 254}};
    // The report and the seed are filled so that the optional keys are written too. No reading is
    // passed, so that key is expected to be absent.
    ExtractionReport report;
    report.frames_planned = 9;
    report.frames_read = 8;
    report.empty_wedges = {2};
    const QString output = exact_text(output_path_for(exact_path(video), profile, std::nullopt));
    const QByteArray line = json_result_line(video, profile, output, colors, &report, 7);

    // Readers split the output on newlines, so the one inside a name must be escaped and the only
    // raw one must end the line.
    QVERIFY(line.endsWith('\n') && line.count('\n') == 1);
    // `fromUtf8` replaces invalid sequences, so the bytes survive the round trip only if they were
    // valid UTF-8.
    QCOMPARE(QString::fromUtf8(line).toUtf8(), line);
    QJsonParseError error{};
    const QJsonObject object = QJsonDocument::fromJson(line, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QStringList format_keys = {
        json_key::VIDEO,          json_key::PROFILE,     json_key::SEED,         json_key::OUTPUT,
        json_key::FRAMES_PLANNED, json_key::FRAMES_READ, json_key::EMPTY_WEDGES, json_key::COLORS};
    // Equal numbers of keys, together with each key being known, make the two sets the same:
    // nothing extra and nothing missing.
    QCOMPARE(object.keys().size(), format_keys.size());
    for (const QString& key : object.keys()) {
        QVERIFY2(format_keys.contains(key), qPrintable(key));
    }
    QCOMPARE(QByteArray::fromStdString(exact_bytes(object.value(json_key::OUTPUT).toString())),
             QByteArray::fromStdString(path_to_bytes(exact_path(output))));

    const ColorLines read = read_color_lines(line);
    QCOMPARE(read.error, QString());
    QCOMPARE(read.lines.size(), std::size_t(1));
    // Compared as bytes, because that is what opens the file again; two texts could look alike in
    // a log and still name different files.
    QCOMPARE(QByteArray::fromStdString(exact_bytes(read.lines[0].video)), name);
    QCOMPARE(read.lines[0].profile, profile);
    QCOMPARE(read.lines[0].colors, colors);
}

// Follows one display through two files. The writer is a callback, so each step's exact bytes can
// be captured and no real terminal is needed.
void CliPartsTest::progress_bar_on_a_terminal() {
    QByteArray written;
    ProgressDisplay display([&](const QByteArray& b) { written += b; }, true, false);
    display.start(2, 3, "clip.mp4");
    // The carriage return and `ESC [K` go to the start of the line and erase it, so a shorter line
    // leaves nothing of a longer one. The bar has 30 cells.
    QCOMPARE(written, QByteArray("\r\x1b[K[2/3] clip.mp4 [------------------------------]   0%"));
    written.clear();
    display.update(0.9);  // same whole percent: no redraw
    QCOMPARE(written, QByteArray());
    display.update(50.5);
    // 50.5 is shown as 50, rounded down, and fills 15 of the 30 cells.
    QCOMPARE(written, QByteArray("\r\x1b[K[2/3] clip.mp4 [###############---------------]  50%"));
    written.clear();
    display.finish();
    display.finish();  // only once
    QCOMPARE(written, QByteArray("\r\x1b[K"));
    written.clear();
    display.update(60.0);  // nothing drawn after the end of the file
    QCOMPARE(written, QByteArray());

    // A name of 60 characters is cut from the left to 40: an ellipsis, nine d, the slash and 29 n.
    // The end is kept because it holds the file's own name. The call also shows that a finished
    // display can be started again.
    display.start(1, 1, QString(30, QChar('d')) + "/" + QString(29, QChar('n')));
    QVERIFY(written.contains("] \xe2\x80\xa6" + QString(9, QChar('d')).toUtf8() + "/" +
                             QString(29, QChar('n')).toUtf8() + " ["));
}

// Into a file or pipe, a video gives one plain line when it starts; updates and the finish add
// nothing, so logs hold no control sequences.
void CliPartsTest::plain_lines_elsewhere_and_silence_when_quiet() {
    QByteArray plain;
    ProgressDisplay display([&](const QByteArray& b) { plain += b; }, false, false);
    display.start(1, 2, QString::fromUtf8("a 🎬.mp4"));
    display.update(40.0);
    display.finish();
    QCOMPARE(plain, QByteArray("[1/2] a \xf0\x9f\x8e\xac.mp4\n"));

    // Quiet must win in both modes, so the bar and the plain line are each tried.
    for (bool terminal : {false, true}) {
        QByteArray quiet;
        ProgressDisplay silent([&](const QByteArray& b) { quiet += b; }, terminal, true);
        silent.start(1, 1, "a.mp4");
        silent.update(50.0);
        silent.finish();
        QCOMPARE(quiet, QByteArray());
    }
}

}  // namespace tondoreel::testing

// Builds a main function without a GUI application, so the tests run where there is no display.
// The moc file is included below because the class with `Q_OBJECT` is defined in a source file,
// not a header.
QTEST_GUILESS_MAIN(tondoreel::testing::CliPartsTest)
#include "cli_parts_test.moc"
