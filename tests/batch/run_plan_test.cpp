/*
 * Tests how a batch run is planned: where each palette image goes, which entry owns a palette
 * name, and which entries are still queued. The tests build inputs or a window queue, pass them to
 * plan_run or plan_queue, and compare the returned entries with literal paths and flags. Only the
 * last test creates files, because skip_existing_palettes looks at what is on disk and changes the
 * plan it is given. Entry order matters throughout, since an earlier entry takes a shared palette
 * name from a later one.
 */
#include "batch/run_plan.h"

#include <QTest>
#include <fstream>

#include "batch/name_text.h"
#include "batch/palette_clash.h"
#include "temp_dir.h"

// Lets RunInput travel through a QTest data column as a QVariant. The macro specialises a Qt
// template, so it has to stay outside the project's namespaces.
Q_DECLARE_METATYPE(tondoreel::RunInput)

namespace tondoreel::testing {

namespace fs = std::filesystem;

namespace {

RunInput scanned(fs::path video, bool queued = true) {
    return {.video = std::move(video), .queued = queued};
}

// The stored colours carry WEIGHTED while the table test asks for VIBRANT, so a row built from
// this shows that the profile of the known colours wins over the setting.
RunInput known(fs::path video) {
    return {.video = std::move(video),
            .queued = true,
            .subfolder = std::nullopt,
            .known = KnownColors{ProfileType::WEIGHTED, {{1, 2, 3}}}};
}

}  // namespace

// QTest finds the private slots through the meta-object and runs them in declaration order. Since
// Q_OBJECT stands in a .cpp file, the .moc include at the end is needed to link.
class RunPlanTest : public QObject {
    Q_OBJECT

private slots:
    // QTest pairs this with the test of the same name by the _data suffix; rename both together or
    // the rows are lost.
    void palettes_are_placed_once_for_the_whole_run_data();
    void palettes_are_placed_once_for_the_whole_run();
    void a_later_entry_of_the_same_palette_clashes();
    void the_window_queues_only_pending_entries();
    void existing_palettes_are_skipped_unless_another_entry_owns_them();
};

void RunPlanTest::palettes_are_placed_once_for_the_whole_run_data() {
    QTest::addColumn<RunInput>("input");
    QTest::addColumn<bool>("output_folder");
    QTest::addColumn<bool>("write_images");
    QTest::addColumn<QString>("output");  // relative to the output folder, "-" for none
    QTest::addColumn<bool>("make_folder");
    QTest::addColumn<int>("profile");

    // Carried as int, so the table needs no metatype for ProfileType.
    const int vibrant = int(ProfileType::VIBRANT);
    QTest::newRow("beside the video") << scanned("/v/a/Movie.mkv") << false << true
                                      << "/v/a/Movie_palette_vibrant.png" << false << vibrant;
    QTest::newRow("into the output folder") << scanned("/v/a/Movie.mkv") << true << true
                                            << "Movie_palette_vibrant.png" << false << vibrant;
    // The only row with a subfolder, and so the only one that expects make_folder.
    QTest::newRow("below the output folder")
        << RunInput{.video = "/v/a/Movie.mkv", .queued = true, .subfolder = "a", .known = {}}
        << true << true << "a/Movie_palette_vibrant.png" << true << vibrant;
    // With known colours and no output folder the palette is a bare file name: the video's own
    // folder /v/a is not used.
    QTest::newRow("known colours, into the working folder")
        << known("/v/a/Movie.mkv") << false << true << "Movie_palette_weighted.png" << false
        << int(ProfileType::WEIGHTED);
    // The "../up" of the video path must not leak into the output; the result is
    // /out/Movie_palette_weighted.png.
    QTest::newRow("known colours, into the output folder")
        << known("../up/Movie.mkv") << true << true << "Movie_palette_weighted.png" << false
        << int(ProfileType::WEIGHTED);
    // The profile is still settled when no image is to be written; only the output path stays
    // empty.
    QTest::newRow("no images, no palette")
        << scanned("/v/a/Movie.mkv") << true << false << "-" << false << vibrant;
}

// Every rule of a palette's place in one function: the worker follows it, the front ends read
// it, and nobody names a palette again.
void RunPlanTest::palettes_are_placed_once_for_the_whole_run() {
    QFETCH(RunInput, input);
    QFETCH(bool, output_folder);
    QFETCH(bool, write_images);
    QFETCH(QString, output);
    QFETCH(bool, make_folder);
    QFETCH(int, profile);
    const fs::path folder = "/out";
    const RunPlan plan =
        plan_run({input}, {.output_folder = output_folder ? std::optional(folder) : std::nullopt,
                           .profile_type = ProfileType::VIBRANT,
                           .write_images = write_images});

    // A failed QCOMPARE returns from the test, so an empty plan never reaches entries[0] below.
    QCOMPARE(plan.entries.size(), 1u);
    const RunEntry& entry = plan.entries[0];
    // For example, "a/Movie_palette_vibrant.png" with an output folder becomes
    // "/out/a/Movie_palette_vibrant.png", while "-" becomes an empty path.
    const fs::path expected = output == "-"   ? fs::path()
                              : output_folder ? folder / output.toStdString()
                                              : fs::path(output.toStdString());
    QCOMPARE(entry.output, expected);
    QCOMPARE(entry.make_folder, make_folder);
    QCOMPARE(int(entry.profile), profile);
    QCOMPARE(entry.known_colors.has_value(), input.known.has_value());
    QCOMPARE(entry.video, input.video);
    QVERIFY(entry.clash.isEmpty());
    QCOMPARE(plan.settings.write_images, write_images);
}

// The first entry in queue order keeps a palette name, whether it is processed now or not;
// without images nothing is named, so nothing clashes.
void RunPlanTest::a_later_entry_of_the_same_palette_clashes() {
    // The extension is dropped from the palette name, so entries 0 and 1 both want
    // /v/clip_palette_vibrant.png. Entry 0 is not queued and still owns it.
    const std::vector<RunInput> inputs{scanned("/v/clip.mp4", false), scanned("/v/clip.mkv"),
                                       scanned("/w/clip.mov"), scanned("/v/other.mp4")};
    const RunPlan plan = plan_run(inputs, {});
    const QString expected = palette_clash_message(display_text("/v/clip_palette_vibrant.png"),
                                                   display_text("/v/clip.mp4"));
    QCOMPARE(plan.entries[1].clash, expected);
    QVERIFY(plan.entries[0].clash.isEmpty());
    QVERIFY(plan.entries[2].clash.isEmpty());  // another folder, another palette
    QVERIFY(plan.entries[3].clash.isEmpty());

    // With a single output folder, /w/clip.mov also lands on clip_palette_vibrant.png, and the
    // message names the first owner, /v/clip.mp4, not the nearer clip.mkv.
    const RunPlan into_one = plan_run(inputs, {.output_folder = fs::path("/out")});
    QCOMPARE(into_one.entries[2].clash,
             palette_clash_message(display_text("/out/clip_palette_vibrant.png"),
                                   display_text("/v/clip.mp4")));

    // The caller chooses how the message shows its paths.
    const RunPlan shown = plan_run(inputs, {}, [](const fs::path& path) {
        return QStringLiteral("<%1>").arg(display_text(path));
    });
    QCOMPARE(shown.entries[1].clash,
             palette_clash_message("</v/clip_palette_vibrant.png>", "</v/clip.mp4>"));

    // The range binds to a member of the returned temporary, which keeps the whole plan alive for
    // the loop.
    for (const RunEntry& entry :
         plan_run(inputs, {.output_folder = std::nullopt, .write_images = false}).entries) {
        QVERIFY(entry.clash.isEmpty());
    }
}

void RunPlanTest::the_window_queues_only_pending_entries() {
    std::vector<VideoFile> queue;
    // PENDING comes first so that entry 0 is the queued one and owns the palette; the checks below
    // rely on this order.
    for (FileStatus status : {FileStatus::PENDING, FileStatus::COMPLETE, FileStatus::ERROR,
                              FileStatus::CANCELLED, FileStatus::PROCESSING}) {
        VideoFile file;
        file.path = "/v/clip.mp4";
        file.status = status;
        queue.push_back(file);
    }
    const RunPlan plan =
        plan_queue(queue, {.output_folder = std::nullopt, .profile_type = ProfileType::MODE});
    QCOMPARE(plan.entries.size(), queue.size());
    QVERIFY(plan.entries[0].queued);
    // Entries that are not queued still get their clash message, so the two fields are
    // independent.
    for (std::size_t i = 1; i < plan.entries.size(); ++i) {
        QVERIFY(!plan.entries[i].queued);
        QVERIFY(!plan.entries[i].clash.isEmpty());  // all share the first one's palette
    }
    QCOMPARE(plan.entries[0].output, fs::path("/v/clip_palette_mode.png"));
    QCOMPARE(plan.settings.profile_type, ProfileType::MODE);
}

// Only a file (or a link to one) is a palette already there; one that an earlier entry owns is
// that entry's, and the later entry stays queued to fail.
void RunPlanTest::existing_palettes_are_skipped_unless_another_entry_owns_them() {
    TempDir dir;
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // plan is checked against the disk.
    std::ofstream(dir / "a_palette_vibrant.png") << "png";
    // A directory with the palette's name must not count as an existing palette.
    fs::create_directory(dir / "b_palette_vibrant.png");
    std::ofstream(dir / "c_palette_vibrant.png") << "png";
    fs::create_symlink(dir / "a_palette_vibrant.png", dir / "d_palette_vibrant.png");
    // Not const, because skip_existing_palettes clears queued in place. Entry 4, a.mkv, wants the
    // same palette as entry 0, and entry 5 has nothing on disk.
    RunPlan plan =
        plan_run({scanned(dir / "a.mp4"), scanned(dir / "b.mp4"), scanned(dir / "c.mp4", false),
                  scanned(dir / "d.mp4"), scanned(dir / "a.mkv"), scanned(dir / "e.mp4")},
                 {});
    // Entry 2 has its palette on disk but was never queued, so it is not reported as skipped. The
    // extra parentheses keep the commas of the braces from splitting the macro's arguments.
    QCOMPARE(skip_existing_palettes(plan), (std::vector<std::size_t>{0, 3}));
    // Entries 0 and 3 were skipped just now and 2 was off from the start; 1 meets only a
    // directory, 4 clashes with 0, and 5 has no palette yet.
    const bool queued[] = {false, true, false, false, true, true};
    for (std::size_t i = 0; i < plan.entries.size(); ++i) {
        QCOMPARE(plan.entries[i].queued, queued[i]);
    }
}

}  // namespace tondoreel::testing

// Runs on QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(tondoreel::testing::RunPlanTest)
#include "run_plan_test.moc"
