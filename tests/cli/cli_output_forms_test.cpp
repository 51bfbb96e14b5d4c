// The palettes' other forms from the real program: strips (--shape strip, --strip-height),
// SVG drawings (--format svg), the colours as a CSV table (--colors-only --csv), and each of
// them from saved colour lines (--from-colors). The clip's frames carry their time as colour:
// each second has a colour of its own, so a strip, a row or a drawing that puts a wedge at the
// wrong time shows it.
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "csv_output.h"
#include "png_file.h"
#include "program_runs.h"
#include "test_video.h"

namespace tondoreel::testing {

namespace fs = std::filesystem;

namespace {

// The tests work their expected numbers from these two constants, and several have them written in
// as well, such as the end time 6.000000, the 60 columns a second takes in a 360 wide strip, and
// twelve bands at two a second. A longer clip would also run past the range of color_of_second().
constexpr int SECONDS = 6;
constexpr int FPS = 24;

// The colour of second s, far apart from one second to the next in every channel.
RgbColor color_of_second(int s) {
    // Holds for seconds 0 to 5: red climbs from 30 to 230, green falls from 230 to 55, blue
    // alternates between 60 and 200. Second 6 would need a red of 270, which wraps to 14 in eight
    // bits.
    return {static_cast<std::uint8_t>(30 + 40 * s), static_cast<std::uint8_t>(230 - 35 * s),
            static_cast<std::uint8_t>(s % 2 == 0 ? 60 : 200)};
}

fs::path timed_clip(const fs::path& path) {
    std::vector<RgbColor> frames;
    for (int s = 0; s < SECONDS; ++s) {
        // Each second adds FPS copies of one colour, so frame n shows second n / FPS, and the
        // whole clip has 144 frames.
        frames.insert(frames.end(), FPS, color_of_second(s));
    }
    // Motion JPEG codes each frame by itself, so one second's colour does not bleed into the next.
    // It is lossy, which is why colours are compared with near() and not for equality.
    write_flat_video(path, frames, {.width = 64, .height = 48, .fps = FPS, .fourcc = "MJPG"});
    return path;
}

// Within the encoder's loss of a flat colour.
bool near(int r, int g, int b, RgbColor expected) {
    // The tolerance of 8 must stay well below the smallest step between neighbouring seconds, 35
    // in green. As it stands, a flat colour that is one second out fails in all three channels.
    return std::abs(r - expected.r) <= 8 && std::abs(g - expected.g) <= 8 &&
           std::abs(b - expected.b) <= 8;
}

QStringList csv_lines(const QByteArray& out) {
    QStringList lines = QString::fromUtf8(out).split('\n');
    // The line feed that ends the output leaves one empty piece after the split. Only that one is
    // dropped, so a stray blank line still shows in the line count. A quoted field with a line
    // feed inside would be cut in two here.
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

QByteArray svg_of(const fs::path& path) {
    return QByteArray::fromStdString(file_bytes(path));
}

bool well_formed(const fs::path& svg) {
    QProcess lint;
    lint.start(QStringLiteral(XMLLINT), {"--noout", text(svg)});
    // False also when the checker cannot be started, since waitForFinished() then fails. The exit
    // status is looked at before the exit code because the code means nothing after a crash.
    return lint.waitForFinished(-1) && lint.exitStatus() == QProcess::NormalExit &&
           lint.exitCode() == 0;
}

// What a wedge from `start` to `end` seconds pools: one sample per whole second of its length
// (at least one), evenly from its start, each a frame of the second it falls in; the Median
// profile takes each channel's median of them.
RgbColor median_of_wedge(double start, double end) {
    // The length is cut to whole seconds: half a second gives 0, raised to 1 sample, and three
    // seconds give 3.
    const int samples = std::max(1, static_cast<int>(end - start));
    std::vector<int> channels[3];
    for (int j = 0; j < samples; ++j) {
        // For the wedge from 3 to 6 the samples fall at 3, 4 and 5 seconds. Their reds 150, 190,
        // 230 give 190, their greens 125, 90, 55 give 90, and their blues 200, 60, 200 give 200.
        // The result (190, 90, 200) is no single second's colour, because each channel is sorted
        // on its own.
        const RgbColor c = color_of_second(static_cast<int>(start + j * (end - start) / samples));
        channels[0].push_back(c.r);
        channels[1].push_back(c.g);
        channels[2].push_back(c.b);
    }
    int median[3];
    for (int k = 0; k < 3; ++k) {
        std::sort(channels[k].begin(), channels[k].end());
        median[k] = channels[k][channels[k].size() / 2];  // odd counts only here
    }
    return {static_cast<std::uint8_t>(median[0]), static_cast<std::uint8_t>(median[1]),
            static_cast<std::uint8_t>(median[2])};
}

}  // namespace

// Each test builds its files in temporary folders of its own and runs the real program on them, so
// the tests share no state and can run singly or in any order. Qt Test calls a slot ending in
// _data first, to fill the table for the slot of the same name. The SVG tests also run external
// tools, an XML checker and an SVG renderer.
class CliOutputFormsTest : public QObject {
    Q_OBJECT

private slots:
    void csv_rows_give_each_wedge_its_time_and_colour_data();
    void csv_rows_give_each_wedge_its_time_and_colour();
    void csv_rows_of_a_time_range_count_from_the_videos_start();
    void csv_has_one_header_for_all_videos_and_no_rows_for_a_failure();
    void csv_fields_are_quoted_where_a_name_needs_it_data();
    void csv_fields_are_quoted_where_a_name_needs_it();
    void a_strip_runs_from_left_to_right_beside_its_disc();
    void a_strip_takes_the_height_it_is_given();
    void skip_existing_looks_for_the_strip_not_the_disc();
    void svg_drawings_are_well_formed_and_named_after_the_video();
    void a_drawing_rendered_matches_the_png_inside_every_wedge();
    void saved_colour_lines_give_strips_and_drawings();
    void bad_values_and_combinations_are_usage_errors_data();
    void bad_values_and_combinations_are_usage_errors();
};

void CliOutputFormsTest::csv_rows_give_each_wedge_its_time_and_colour_data() {
    // The three counts take median_of_wedge() through its cases: exactly one sample, a wedge
    // shorter than a second that still gets one, and three samples with a true median to take.
    QTest::addColumn<int>("wedges");
    QTest::newRow("a wedge a second") << 6;
    QTest::newRow("two wedges a second") << 12;
    QTest::newRow("three seconds a wedge") << 2;
}

void CliOutputFormsTest::csv_rows_give_each_wedge_its_time_and_colour() {
    QFETCH(int, wedges);
    TempDir dir;
    const fs::path clip = timed_clip(dir / "timed.avi");
    const Result result = run({"--colors-only", "--csv", "--wedges", QString::number(wedges), "-p",
                               "median", text(clip)});
    QCOMPARE(result.exit_code, 0);
    const QStringList lines = csv_lines(result.out);
    QCOMPARE(lines.size(), wedges + 1);
    QCOMPARE(lines[0], QStringLiteral("video,wedge,start,end,r,g,b,hex"));
    // The cast keeps the fraction: with 12 wedges, an integer division of 6 by 12 would give 0
    // instead of 0.5.
    const double length = static_cast<double>(SECONDS) / wedges;
    for (int i = 0; i < wedges; ++i) {
        // A plain split is enough only while the clip's path holds no comma or other character
        // that brings quotes. The count of 8 below would catch a path that does.
        const QStringList fields = lines[i + 1].split(',');
        QCOMPARE(fields.size(), 8);
        QCOMPARE(fields[0], text(clip));
        QCOMPARE(fields[1].toInt(), i);
        // Times are compared as text, so the six decimals are part of the format. With 12 wedges,
        // row 3 must read 1.500000 and 2.000000 and show the colour of second 1.
        QCOMPARE(fields[2], QString::number(i * length, 'f', 6));
        QCOMPARE(fields[3], QString::number((i + 1) * length, 'f', 6));
        const int r = fields[4].toInt();
        const int g = fields[5].toInt();
        const int b = fields[6].toInt();
        // The hex column is checked against the row's own r, g and b, so the encoder's loss plays
        // no part. It wants lower case and two digits a channel: 5 must appear as 05.
        QCOMPARE(fields[7], QStringLiteral("#%1%2%3")
                                .arg(r, 2, 16, QChar('0'))
                                .arg(g, 2, 16, QChar('0'))
                                .arg(b, 2, 16, QChar('0')));
        // The colour of the time the row names.
        QVERIFY2(near(r, g, b, median_of_wedge(i * length, (i + 1) * length)),
                 qPrintable(lines[i + 1]));
    }
    QVERIFY(!result.err.contains("warning"));
    // The clip is still alone in its folder: a run for colours only leaves no palette or other
    // file behind.
    QCOMPARE(names_in(dir.path()), std::vector<std::string>{"timed.avi"});
}

// With --start and --end the wedges cut that stretch alone, and each row names its seconds
// from the video's start, so that rows of different ranges of one video line up.
void CliOutputFormsTest::csv_rows_of_a_time_range_count_from_the_videos_start() {
    TempDir dir;
    const fs::path clip = timed_clip(dir / "timed.avi");
    // Three wedges over the seconds 2 to 5 are one second each, so row 0 must read 2.000000 to
    // 3.000000 and have the colour of second 2. Times counted from the start of the range would
    // begin at 0.000000.
    const Result result = run({"--colors-only", "--csv", "--wedges", "3", "--start", "2", "--end",
                               "5", "-p", "median", text(clip)});
    QCOMPARE(result.exit_code, 0);
    const QStringList lines = csv_lines(result.out);
    QCOMPARE(lines.size(), 4);
    for (int i = 0; i < 3; ++i) {
        const QStringList fields = lines[i + 1].split(',');
        QCOMPARE(fields[2], QString::number(2 + i, 'f', 6));
        QCOMPARE(fields[3], QString::number(3 + i, 'f', 6));
        QVERIFY2(
            near(fields[4].toInt(), fields[5].toInt(), fields[6].toInt(), color_of_second(2 + i)),
            qPrintable(lines[i + 1]));
    }
}

void CliOutputFormsTest::csv_has_one_header_for_all_videos_and_no_rows_for_a_failure() {
    TempDir dir;
    const fs::path a = make_clip(dir / "a.avi");
    const fs::path b = make_clip(dir / "b.avi");
    const fs::path missing = dir / "missing.avi";
    // The missing video stands between the two good ones, so the run has to go on after a failure
    // for b.avi to get its rows.
    const Result result =
        run({"--colors-only", "--csv", "--wedges", "3", text(a), text(missing), text(b)});
    // One failed video makes the status 1, even though the other two gave their colours.
    QCOMPARE(result.exit_code, 1);
    const QStringList lines = csv_lines(result.out);
    // One header, three rows for a.avi, none for the missing video and three for b.avi make seven
    // lines, in the order of the command line.
    QCOMPARE(lines.size(), 7);
    QCOMPARE(lines.count(QStringLiteral("video,wedge,start,end,r,g,b,hex")), 1);
    for (int i = 1; i <= 3; ++i) {
        QVERIFY(lines[i].startsWith(text(a) + ','));
        QVERIFY(lines[i + 3].startsWith(text(b) + ','));
    }
    QVERIFY(result.err.contains(text(missing).toUtf8() + ": Could not open video file"));
}

void CliOutputFormsTest::csv_fields_are_quoted_where_a_name_needs_it_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("field");
    QTest::newRow("plain") << "clip.avi"
                           << "clip.avi";
    QTest::newRow("comma") << "a,b.avi"
                           << "\"a,b.avi\"";
    // A quote inside the name is doubled and the whole field is then wrapped in quotes.
    QTest::newRow("quote") << "say \"hi\".avi"
                           << "\"say \"\"hi\"\".avi\"";
    // Spreadsheets read a cell that begins with =, + or @ as a formula. The apostrophe put before
    // the name makes it text, and such a field is quoted even when it holds no comma or quote.
    QTest::newRow("formula") << "=HYPERLINK(x).avi"
                             << "\"'=HYPERLINK(x).avi\"";
    QTest::newRow("plus") << "+1.avi"
                          << "\"'+1.avi\"";
    QTest::newRow("at") << "@sum.avi"
                        << "\"'@sum.avi\"";
    QTest::newRow("line feed") << "two\nlines.avi"
                               << "\"two\nlines.avi\"";
    QTest::newRow("blank first") << " clip.avi"
                                 << "\" clip.avi\"";
}

// Run in the clip's folder, so that the name is the whole field.
void CliOutputFormsTest::csv_fields_are_quoted_where_a_name_needs_it() {
    QFETCH(QString, name);
    QFETCH(QString, field);
    // The quoting function is checked by itself first, so a failure here points to the function,
    // and one further down to how the program uses it.
    QCOMPARE(QString::fromUtf8(csv_field(name.toStdString())), field);

    TempDir dir;
    timed_clip(dir / name.toStdString());
    QProcess process;
    // A bare name matters for the formula rows: an absolute path begins with a slash, so its first
    // character would not bring in the apostrophe. The working folder has to be set before the
    // process starts. What follows -- is taken as a file name, whatever it begins with.
    prepare(process, {"--colors-only", "--csv", "--wedges", "2", "--", name})
        ->setWorkingDirectory(text(dir.path()));
    process.start();
    QVERIFY(process.waitForFinished(-1));
    QCOMPARE(process.exitCode(), 0);
    const QByteArray out = process.readAllStandardOutput();
    // The raw bytes are compared instead of the result of csv_lines(), which would split the name
    // that holds a line feed. Two wedges over six seconds give rows starting at 0 and at 3.
    QVERIFY2(out.startsWith("video,wedge,start,end,r,g,b,hex\n" + field.toUtf8() + ",0,0.000000,"),
             out.constData());
    QVERIFY(out.contains('\n' + field.toUtf8() + ",1,3.000000,6.000000,"));
}

void CliOutputFormsTest::a_strip_runs_from_left_to_right_beside_its_disc() {
    TempDir dir;
    const fs::path clip = timed_clip(dir / "timed.avi");
    QCOMPARE(run({"-q", "-r", "360", "-p", "median", text(clip)}).exit_code, 0);
    // The capital in Strip is deliberate input: the value is accepted in either case. The disc of
    // the run before must stay in place, and the strip gets a name of its own beside it.
    const Result strip = run({"-r", "360", "-p", "median", "--shape", "Strip", text(clip)});
    QCOMPARE(strip.exit_code, 0);
    const fs::path disc_path = dir / "timed_palette_median.png";
    const fs::path strip_path = dir / "timed_palette_median_strip.png";
    QCOMPARE(QString::fromUtf8(strip.out), text(clip) + " -> " + text(strip_path) + "\n");
    QCOMPARE(names_in(dir.path()),
             (std::vector<std::string>{"timed.avi", "timed_palette_median.png",
                                       "timed_palette_median_strip.png"}));

    const PngFile png = read_png_file(strip_path);
    expect_palette_layout(png, 360, 90, 3);  // a quarter as high as wide, opaque
    const PngFile disc = read_png_file(disc_path);
    expect_palette_layout(disc, 360, 360, 3);
    // Column x shows the time of its centre: (x + 1/2) / 360 of the six seconds.
    for (int x = 0; x < 360; ++x) {
        // Column 60 has the time 60.5 / 60 = 1.008, too close to a change of colour, and is
        // skipped; column 66 has 1.108 and must show second 1. In all, 12 columns are left out
        // around each change, and 6 at either end of the strip.
        const double time = (x + 0.5) / 360.0 * SECONDS;
        if (std::abs(time - std::round(time)) < 0.1) {
            continue;  // the wedge of a second's first frame may pool its neighbour's
        }
        // The top, middle and bottom rows of the 90 show that a column keeps its colour over the
        // full height.
        for (const int y : {0, 45, 89}) {
            const std::uint8_t* p = &png.pixels[(static_cast<std::size_t>(y) * 360 + x) * 3];
            QVERIFY2(near(p[0], p[1], p[2], color_of_second(static_cast<int>(time))),
                     qPrintable(QStringLiteral("column %1").arg(x)));
        }
    }
    // The same colours as the disc: wedge 30 (column 30's) lies just right of 6 o'clock.
    const auto strip_pixel = [&png](int x) {
        const std::uint8_t* p = &png.pixels[static_cast<std::size_t>(x) * 3];
        return RgbColor{p[0], p[1], p[2]};
    };
    const auto disc_pixel = [&disc](int x, int y) {
        const std::uint8_t* p = &disc.pixels[(static_cast<std::size_t>(y) * 360 + x) * 3];
        return RgbColor{p[0], p[1], p[2]};
    };
    // The point 60 right of the centre and 150 below it lies about 22 degrees from 6 o'clock, so
    // its wedge number is not the column's. Both fall within the first second, wedges 0 to 59, and
    // so have the same colour. The mirrored point and column 330 both fall within the last second.
    // Equality can be exact because both images are drawn from the same frames with the same
    // profile.
    QCOMPARE(strip_pixel(30), disc_pixel(180 + 60, 180 + 150));
    QCOMPARE(strip_pixel(330), disc_pixel(180 - 60, 180 + 150));
}

void CliOutputFormsTest::a_strip_takes_the_height_it_is_given() {
    TempDir dir;
    const fs::path clip = make_clip(dir / "clip.avi");
    // Without --strip-height the strip would be a quarter of its width, 25 pixels high, so a
    // height of 7 shows that the option is obeyed.
    QCOMPARE(run({"-q", "-r", "100", "--shape", "strip", "--strip-height", "7", "-t", text(clip)})
                 .exit_code,
             0);
    // A strip covers its whole image: -t leaves it opaque.
    expect_palette_layout(read_png_file(dir / "clip_palette_vibrant_strip.png"), 100, 7, 3);
}

void CliOutputFormsTest::skip_existing_looks_for_the_strip_not_the_disc() {
    TempDir dir;
    const fs::path clip = make_clip(dir / "clip.avi");
    // The disc has to exist before the strip is asked for: if the check looked for the disc's
    // name, the first strip run below would be skipped and no strip made.
    QCOMPARE(run({"-q", "-r", "64", text(clip)}).exit_code, 0);
    const Result first = run({"-r", "64", "--shape", "strip", "--skip-existing", text(clip)});
    QCOMPARE(first.exit_code, 0);
    QVERIFY(!first.out.contains("skipped"));
    QVERIFY(is_png(dir / "clip_palette_vibrant_strip.png"));
    const Result again = run({"-r", "64", "--shape", "strip", "--skip-existing", text(clip)});
    QVERIFY(again.out.contains("(already there, skipped)"));
}

void CliOutputFormsTest::svg_drawings_are_well_formed_and_named_after_the_video() {
    TempDir dir;
    // The name holds characters that XML reserves, and it ends up in the drawing's title. Written
    // there unescaped, the < and & would make the file fail the well-formedness check.
    const fs::path clip = timed_clip(dir / "a <b> & 'c'.avi");
    QCOMPARE(run({"-q", "-r", "200", "-p", "median", "--format", "svg", text(clip)}).exit_code, 0);
    QCOMPARE(
        run({"-q", "-r", "200", "-p", "median", "--format", "SVG", "--shape", "strip", text(clip)})
            .exit_code,
        0);
    const fs::path disc = dir / "a <b> & 'c'_palette_median.svg";
    const fs::path strip = dir / "a <b> & 'c'_palette_median_strip.svg";
    QVERIFY(well_formed(disc));
    QVERIFY(well_formed(strip));
    const QByteArray disc_text = svg_of(disc);
    QVERIFY(
        disc_text.contains("<title>a &lt;b&gt; &amp; &apos;c&apos;.avi: Median palette</title>"));
    QVERIFY(disc_text.contains("360 wedges, profile Median"));
    QVERIFY(disc_text.contains("width=\"200\" height=\"200\""));
    // One path for each wedge, with no other path in the drawing. The strip further down has one
    // rect for each wedge in the same way, so adding a background or frame of that kind would
    // change these counts.
    QCOMPARE(disc_text.count("<path "), 360);
    const QByteArray strip_text = svg_of(strip);
    QVERIFY(strip_text.contains("width=\"200\" height=\"50\""));
    QCOMPARE(strip_text.count("<rect "), 360);
    // The first band, at the left, is the first second's colour; the last the last's.
    const qsizetype first = strip_text.indexOf("<rect x=\"0\" ");
    // This is the last band only as long as no other rect follows the bands.
    const qsizetype last = strip_text.lastIndexOf("<rect ");
    const auto fill_of = [&strip_text](qsizetype at) {
        // The 7 skips the characters of fill="# to reach the six hex digits. The search starts at
        // the rect's opening, so the fill found is the one of that band.
        const qsizetype start = strip_text.indexOf("fill=\"#", at) + 7;
        return RgbColor{static_cast<std::uint8_t>(strip_text.mid(start, 2).toInt(nullptr, 16)),
                        static_cast<std::uint8_t>(strip_text.mid(start + 2, 2).toInt(nullptr, 16)),
                        static_cast<std::uint8_t>(strip_text.mid(start + 4, 2).toInt(nullptr, 16))};
    };
    const RgbColor left = fill_of(first);
    const RgbColor right = fill_of(last);
    QVERIFY(near(left.r, left.g, left.b, color_of_second(0)));
    QVERIFY(near(right.r, right.g, right.b, color_of_second(SECONDS - 1)));
}

// Through the whole program: the drawing of a scan, rendered by librsvg at the PNG's size, has
// the PNG's colour in the middle of each of the 360 wedges, and wedge 0 (the first second's
// colour) just right of 6 o'clock.
void CliOutputFormsTest::a_drawing_rendered_matches_the_png_inside_every_wedge() {
    TempDir dir;
    const fs::path clip = timed_clip(dir / "timed.avi");
    // The PNG and the drawing come from two separate scans of one clip with the same settings, so
    // comparing them also relies on a scan giving the same colours each time.
    QCOMPARE(run({"-q", "-r", "400", "-p", "median", text(clip)}).exit_code, 0);
    QCOMPARE(run({"-q", "-r", "400", "-p", "median", "--format", "svg", text(clip)}).exit_code, 0);
    const fs::path drawn = dir / "drawn.png";
    QProcess convert;
    convert.start(QStringLiteral(RSVG_CONVERT),
                  {"-o", text(drawn), text(dir / "timed_palette_median.svg")});
    QVERIFY(convert.waitForFinished(-1));
    QCOMPARE(convert.exitCode(), 0);
    const PngFile svg = read_png_file(drawn);
    const PngFile png = read_png_file(dir / "timed_palette_median.png");
    QCOMPARE(svg.width, 400u);
    QCOMPARE(svg.height, 400u);
    // PNG colour type 6 is RGBA with four bytes a pixel. The step has to follow what the renderer
    // wrote, or each pixel after the first would be read from the wrong place.
    const std::size_t svg_channels = svg.color_type == 6 ? 4 : 3;
    const auto colour = [](const PngFile& file, std::size_t channels, int x, int y) {
        const std::uint8_t* p =
            &file.pixels[(static_cast<std::size_t>(y) * file.width + x) * channels];
        return RgbColor{p[0], p[1], p[2]};
    };
    for (int wedge = 0; wedge < 360; ++wedge) {
        // The middle of the wedge, at nine tenths of the radius, in image coordinates.
        const double angle = (wedge + 0.5 - 90.0) * std::numbers::pi / 180.0;
        // Wedge 0 has the angle -89.5 degrees, which gives x = 200 + 2 and y = 200 + 178, at the
        // bottom and just right of the middle. Higher wedges go anticlockwise, and the sine is
        // subtracted because y grows downwards in an image. A wedge is about 3 pixels wide at this
        // radius, so its middle is clear of the blended edges and the colours can be compared for
        // equality.
        const int x = 200 + static_cast<int>(std::lround(178.0 * std::cos(angle)));
        const int y = 200 - static_cast<int>(std::lround(178.0 * std::sin(angle)));
        QCOMPARE(colour(svg, svg_channels, x, y), colour(png, 3, x, y));
    }
    // Two right and 180 down from the centre is under one degree from 6 o'clock, so still in wedge
    // 0. This ties the drawing to the clip's time, which the comparison of the two images alone
    // would not do.
    const RgbColor first = colour(svg, svg_channels, 202, 380);
    QVERIFY(near(first.r, first.g, first.b, color_of_second(0)));
}

void CliOutputFormsTest::saved_colour_lines_give_strips_and_drawings() {
    TempDir dir;
    // The palettes go to a folder of their own, so the listing below shows exactly what the two
    // runs wrote.
    TempDir out;
    const fs::path clip = timed_clip(dir / "timed.avi");
    const Result colors = run({"--colors-only", "-p", "median", "--wedges", "12", text(clip)});
    QCOMPARE(colors.exit_code, 0);
    // The dash makes the program read the colour lines from its standard input. No profile is
    // given here, so the median in the file names has to come from the saved lines.
    const Result strip = run({"--from-colors", "-", "-o", text(out.path()), "-r", "120", "--shape",
                              "strip", "--strip-height", "5"},
                             colors.out);
    QCOMPARE(strip.exit_code, 0);
    const Result svg = run(
        {"--from-colors", "-", "-o", text(out.path()), "-r", "120", "--format", "svg"}, colors.out);
    QCOMPARE(svg.exit_code, 0);
    QCOMPARE(names_in(out.path()), (std::vector<std::string>{"timed_palette_median.svg",
                                                             "timed_palette_median_strip.png"}));
    const PngFile png = read_png_file(out.path() / "timed_palette_median_strip.png");
    expect_palette_layout(png, 120, 5, 3);
    // Twelve bands of ten columns, two to a second.
    for (int band = 0; band < 12; ++band) {
        // Reads the top row at the middle of each band: band 7 is looked at in column 75 and must
        // show second 3.
        const std::uint8_t* p = &png.pixels[static_cast<std::size_t>(band * 10 + 5) * 3];
        QVERIFY(near(p[0], p[1], p[2], color_of_second(band / 2)));
    }
    QVERIFY(well_formed(out.path() / "timed_palette_median.svg"));
    QCOMPARE(svg_of(out.path() / "timed_palette_median.svg").count("<path "), 12);
}

void CliOutputFormsTest::bad_values_and_combinations_are_usage_errors_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("first_line");
    QTest::newRow("unknown shape") << QStringList{"--shape", "square", "%CLIP%"}
                                   << "Shape must be disc or strip, not 'square'";
    QTest::newRow("unknown format")
        << QStringList{"--format", "jpg", "%CLIP%"} << "Format must be png or svg, not 'jpg'";
    // 0 and 16385 lie just outside the accepted range at either end, so a bound that is off by one
    // shows up here.
    QTest::newRow("strip height zero")
        << QStringList{"--shape", "strip", "--strip-height", "0", "%CLIP%"}
        << "Strip height must be a whole number from 1 to 16384, not '0'";
    QTest::newRow("strip height too large")
        << QStringList{"--shape", "strip", "--strip-height", "16385", "%CLIP%"}
        << "Strip height must be a whole number from 1 to 16384, not '16385'";
    QTest::newRow("strip height in words")
        << QStringList{"--shape", "strip", "--strip-height", "tall", "%CLIP%"}
        << "Strip height must be a whole number from 1 to 16384, not 'tall'";
    QTest::newRow("strip height of a disc") << QStringList{"--strip-height", "10", "%CLIP%"}
                                            << "--strip-height applies to --shape strip";
    QTest::newRow("csv without colours only")
        << QStringList{"--csv", "%CLIP%"} << "--csv prints the colours of --colors-only; add it";
    QTest::newRow("csv and json") << QStringList{"--colors-only", "--csv", "--json", "%CLIP%"}
                                  << "--csv and --json print the same colours; choose one";
    // This row names no clip, since the program would take its colours from standard input. The
    // replacement of %CLIP% then finds nothing to change.
    QTest::newRow("csv of saved lines")
        << QStringList{"--from-colors", "-", "--csv"}
        << "--csv prints the colours of a scan; --from-colors draws palettes";
    // An option that would have no effect in this mode is refused, not silently ignored.
    QTest::newRow("shape without images")
        << QStringList{"--colors-only", "--shape", "strip", "%CLIP%"}
        << "--shape draws palettes; --colors-only draws none";
    QTest::newRow("format without images")
        << QStringList{"--colors-only", "--format", "svg", "%CLIP%"}
        << "--format draws palettes; --colors-only draws none";
}

void CliOutputFormsTest::bad_values_and_combinations_are_usage_errors() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, first_line);
    TempDir dir;
    const fs::path clip = make_clip(dir / "clip.avi");
    // The table is filled before the clip's folder exists, so its rows hold a placeholder that is
    // exchanged for the real path here.
    arguments.replaceInStrings("%CLIP%", text(clip));
    const Result result = run(arguments);
    // Status 2 sets a wrong command line apart from status 1, which a video that fails gives.
    QCOMPARE(result.exit_code, 2);
    QCOMPARE(result.out, QByteArray());
    QCOMPARE(QString::fromUtf8(result.err),
             "tondoreel: " + first_line + "\nTry 'tondoreel --help' for more information.\n");
    // The command line is refused before anything is written, so the clip is still the only file.
    QCOMPARE(names_in(dir.path()), std::vector<std::string>{"clip.avi"});
}

}  // namespace tondoreel::testing

QTEST_MAIN(tondoreel::testing::CliOutputFormsTest)
#include "cli_output_forms_test.moc"
