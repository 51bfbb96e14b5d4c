// The command's time range (--start, --end) and its black bars left out (--crop-bars): bad
// values, what the JSON lines record, and a time that one video of a batch does not reach.
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include "program_runs.h"
#include "test_video.h"

namespace tondoreel::testing {

namespace fs = std::filesystem;

namespace {

// Two seconds at 24 fps whose frame f is the flat colour (40 + 4 f, 120, 200): a wedge's red
// tells which frame it was read from.
fs::path make_timed_clip(const fs::path& path, int frames = 48) {
    std::vector<RgbColor> colors;
    colors.reserve(static_cast<std::size_t>(frames));
    for (int f = 0; f < frames; ++f) {
        colors.push_back({static_cast<std::uint8_t>(40 + 4 * f), 120, 200});
    }
    write_flat_video(path, colors);
    return path;
}

QJsonArray numbers(std::initializer_list<double> values) {
    QJsonArray array;
    for (const double value : values) {
        array.append(value);
    }
    return array;
}

}  // namespace

class CliRangeAndBarsTest : public QObject {
    Q_OBJECT

private slots:
    void bad_times_and_clashes_are_usage_errors_data();
    void bad_times_and_clashes_are_usage_errors();
    void the_wedges_span_the_range_alone();
    void json_lines_record_the_range_and_the_crop();
    void a_time_past_a_videos_length_fails_that_video_alone();
};

void CliRangeAndBarsTest::bad_times_and_clashes_are_usage_errors_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("first_line");
    const QString forms =
        "must be seconds, [HH:]MM:SS[.frac] or a percent of the length such "
        "as 5%, not ";
    QTest::newRow("start not a time")
        << QStringList{"--start", "soon", "%CLIP%"} << "tondoreel: Start " + forms + "'soon'";
    QTest::newRow("negative start")
        << QStringList{"--start=-5", "%CLIP%"} << "tondoreel: Start " + forms + "'-5'";
    QTest::newRow("end not a time")
        << QStringList{"--end", "1:5", "%CLIP%"} << "tondoreel: End " + forms + "'1:5'";
    QTest::newRow("end beyond the length")
        << QStringList{"--end", "150%", "%CLIP%"}
        << "tondoreel: The end 150% lies beyond the video's length (100%)";
    QTest::newRow("start at the end") << QStringList{"--start", "100%", "%CLIP%"}
                                      << "tondoreel: The start 100% leaves nothing of the video";
    QTest::newRow("end at the start") << QStringList{"--end", "0:00", "%CLIP%"}
                                      << "tondoreel: The end 0 s leaves nothing of the video";
    QTest::newRow("reversed times") << QStringList{"--start", "2:00", "--end", "1:30", "%CLIP%"}
                                    << "tondoreel: The start 120 s is not before the end 90 s";
    QTest::newRow("reversed shares") << QStringList{"--start", "60%", "--end", "40%", "%CLIP%"}
                                     << "tondoreel: The start 60% is not before the end 40%";
    QTest::newRow("range of colour lines")
        << QStringList{"--from-colors", "-", "--start", "5"}
        << "tondoreel: --start applies to a scan; --from-colors reads no video";
    QTest::newRow("bars of colour lines")
        << QStringList{"--from-colors", "-", "--crop-bars"}
        << "tondoreel: --crop-bars applies to a scan; --from-colors reads no video";
}

void CliRangeAndBarsTest::bad_times_and_clashes_are_usage_errors() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, first_line);
    TempDir dir;
    const fs::path clip = make_clip(dir / "clip.avi");
    arguments.replaceInStrings("%CLIP%", text(clip));
    const Result result = run(arguments);

    QCOMPARE(result.exit_code, 2);
    QCOMPARE(result.out, QByteArray());
    QCOMPARE(QString::fromUtf8(result.err),
             first_line + "\nTry 'tondoreel --help' for more information.\n");
}

// Each wedge's colour is that of a frame inside the range: the frames before and after it,
// which the whole clip's wedges show, are left out.
void CliRangeAndBarsTest::the_wedges_span_the_range_alone() {
    TempDir dir;
    const fs::path clip = make_timed_clip(dir / "clip.avi");
    const auto reds = [&](const QStringList& range) {
        const Result result = run(QStringList{"--colors-only", "-p", "median", "--wedges", "4"} +
                                  range + QStringList{text(clip)});
        QList<int> values;
        for (const auto& color : json_lines(result.out).value(0)["colors"].toArray()) {
            values << color.toArray()[0].toInt();
        }
        return values;
    };
    // 0.5 s to 1.5 s in four wedges of a quarter second: frames 12, 18, 24 and 30.
    const QList<int> expected = {88, 112, 136, 160};
    for (const QStringList& range :
         {QStringList{"--start", "0.5", "--end", "1.5"}, QStringList{"--start=25%", "--end=75%"},
          QStringList{"--start", "00:00.5", "--end", "0:00:01.5"}}) {
        const QList<int> got = reds(range);
        QCOMPARE(got.size(), 4);
        for (int i = 0; i < 4; ++i) {
            QVERIFY2(std::abs(got[i] - expected[i]) <= 3,
                     qPrintable(range.join(' ') + ": wedge " + QString::number(i) + " is " +
                                QString::number(got[i])));
        }
    }
    // The whole clip starts at frame 0 and reaches frame 36.
    const QList<int> whole = reds({});
    QVERIFY(whole.value(0) <= 43 && whole.value(3) >= 180);
}

void CliRangeAndBarsTest::json_lines_record_the_range_and_the_crop() {
    TempDir dir;
    const fs::path clip = dir / "scope.avi";
    write_time_hue_video(clip, 48, {.width = 256, .height = 144}, cv::Rect(0, 18, 256, 108));

    const Result plain = run({"--colors-only", "--wedges", "6", text(clip)});
    QCOMPARE(plain.exit_code, 0);
    const QJsonObject line = json_lines(plain.out).value(0);
    QVERIFY(!line.contains("range") && !line.contains("crop"));

    const Result asked = run({"--colors-only", "--wedges", "6", "--crop-bars", "--start", "25%",
                              "--end", "1.5", text(clip)});
    QCOMPARE(asked.exit_code, 0);
    const QJsonObject recorded = json_lines(asked.out).value(0);
    QCOMPARE(recorded["range"].toArray(), numbers({0.5, 1.5}));
    QCOMPARE(recorded["crop"].toArray(), numbers({0, 18, 256, 108}));
    // Beside the reading, before the output.
    QVERIFY(
        asked.out.contains("\"profile\": \"Vibrant\", \"range\": [0.5,1.5], "
                           "\"crop\": [0,18,256,108], \"output\": null"));
    QVERIFY(recorded["colors"].toArray() != line["colors"].toArray());

    // Lines with the two keys still draw their palettes.
    const Result drawn = run({"--from-colors", "-", "-o", text(dir.path()), "-r", "64"}, asked.out);
    QCOMPARE(drawn.exit_code, 0);
    QVERIFY(is_png(dir / "scope_palette_vibrant.png"));
}

// A time in seconds is only known to be too late once the video is open: that video fails with
// a line saying why, and the others of the batch are made.
void CliRangeAndBarsTest::a_time_past_a_videos_length_fails_that_video_alone() {
    TempDir dir;
    const fs::path short_clip = make_timed_clip(dir / "short.avi", 24);  // 1 s
    const fs::path long_clip = make_timed_clip(dir / "long.avi", 48);    // 2 s
    const Result result =
        run({"--json", "-r", "64", "--end", "1.5", text(short_clip), text(long_clip)});

    QCOMPARE(result.exit_code, 1);
    QVERIFY(
        QString::fromUtf8(result.err)
            .split('\n')
            .contains(text(short_clip) + ": The end 1.5 s lies past the end of the video (1 s)"));
    const QList<QJsonObject> lines = json_lines(result.out);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0]["error"].toString(),
             QStringLiteral("The end 1.5 s lies past the end of the video (1 s)"));
    QCOMPARE(lines[1]["range"].toArray(), numbers({0, 1.5}));
    QVERIFY(is_png(dir / "long_palette_vibrant.png"));
    QVERIFY(!fs::exists(dir / "short_palette_vibrant.png"));
}

}  // namespace tondoreel::testing

QTEST_GUILESS_MAIN(tondoreel::testing::CliRangeAndBarsTest)
#include "cli_range_and_bars_test.moc"
