// Videos whose names are hard on anything that treats a path as text, a URL or shell input,
// dropped on the window and taken through one real run: each must end COMPLETE, with its
// palette beside it under its own name, intact to the byte.
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <set>

#include "batch/name_text.h"
#include "gui/file_queue_widget.h"
#include "gui/main_window.h"
#include "gui_test_support.h"
#include "test_video.h"

using namespace tondoreel;
using namespace tondoreel::testing;
namespace fs = std::filesystem;

namespace {

constexpr int RESOLUTION = 2000;  // the smallest the window offers
const QString COMPLETE = QStringLiteral("\u2705 ");

struct AwkwardName {
    const char* label;
    QString name;  // the video's file name
};

// Each name once. Kept to what a file name on Linux may hold and what the palette's name
// (the stem + "_palette_vibrant.png") can still hold within 255 bytes.
QList<AwkwardName> awkward_names() {
    return {
        {"spaces", "my holiday  clip .avi"},
        {"quotes", "it's \"the\" clip.avi"},
        {"shell characters", "$HOME; rm -rf x & `id` | *.avi"},
        {"non-ASCII letters", QString::fromUtf8("Ünïcödé ķļņ Ελλάδα 東京.avi")},
        {"emoji", QString::fromUtf8("🎬 film 🌈 👨‍👩‍👧.mp4")},
        {"decomposed accent", QString::fromUtf8("Cafe\u0301 de\u0301compose\u0301.mkv")},
        {"URL characters", "100%20 #1 ?x=y&z.avi"},
        {"backslash", "back\\slash.avi"},
        {"leading dash", "-p Average.avi"},
        {"over 200 bytes", QString::fromUtf8("ü").repeated(100) + "tail.avi"},  // 208 bytes
    };
}

fs::path path_of(const QString& text) {
    return fs::path(text.toStdString());  // UTF-8, as the test creates the files
}

QString palette_name(const QString& video_name) {
    return video_name.left(video_name.lastIndexOf(u'.')) + "_palette_vibrant.png";
}

VideoSpec spec_for(const QString& name) {
    VideoSpec spec;
    if (name.endsWith(".mp4")) {
        spec.fourcc = "mp4v";
    } else if (name.endsWith(".mkv")) {
        spec.fourcc = "XVID";
    }
    return spec;
}

}  // namespace

class AwkwardNamesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void each_name_ends_complete_with_its_palette_data();
    void each_name_ends_complete_with_its_palette();
    void the_run_reports_every_palette_and_leaves_nothing_else();

private:  // NOLINT(readability-redundant-access-specifiers): Qt's "slots" hides the first one
    int entry_of(const fs::path& video) const;

    TempDir _temp;
    fs::path _folder;  // an awkward name itself
    QStringList _output_paths;
    QList<SeenDialog> _dialogs;
    std::unique_ptr<ModalDriver> _driver;
    std::unique_ptr<MainWindow> _window;
};

// One run over every name: drop them all, press Generate, wait for the end of the run.
void AwkwardNamesTest::initTestCase() {
    _folder = _temp / "clips ; $x 'q' ü 🎞";
    fs::create_directory(_folder);
    QList<QUrl> urls;
    int shade = 0;
    for (const AwkwardName& awkward : awkward_names()) {
        const fs::path video = _folder / path_of(awkward.name);
        write_flat_video(video, RgbColor{static_cast<std::uint8_t>(20 + 20 * shade++), 90, 160}, 12,
                         spec_for(awkward.name));
        urls << local(display_text(video));
    }

    _driver = std::make_unique<ModalDriver>();
    _window = std::make_unique<MainWindow>();
    _window->resolution_combo->setCurrentIndex(0);
    _window->show();
    QVERIFY(drag_and_drop(_window->drop_zone, urls));
    QCOMPARE(_window->video_files.size(), static_cast<std::size_t>(urls.size()));
    QVERIFY(_window->generate_btn->isEnabled());

    _driver->expect(click_standard_button(QMessageBox::Ok));
    _window->generate_btn->click();
    QVERIFY(wait_for_idle(*_window));
    _output_paths = _window->output_paths;
    _dialogs = _driver->seen();
}

void AwkwardNamesTest::each_name_ends_complete_with_its_palette_data() {
    QTest::addColumn<QString>("name");
    for (const AwkwardName& awkward : awkward_names()) {
        QTest::newRow(awkward.label) << awkward.name;
    }
}

void AwkwardNamesTest::each_name_ends_complete_with_its_palette() {
    QFETCH(QString, name);
    const fs::path video = _folder / path_of(name);
    const int index = entry_of(video);
    QVERIFY2(index >= 0, "the drop did not queue the video under its own path");
    const VideoFile& entry = _window->video_files[static_cast<std::size_t>(index)];

    QVERIFY2(entry.status == FileStatus::COMPLETE, entry.error_message.c_str());
    QCOMPARE(_window->file_queue->item(index)->text(), COMPLETE + name);

    const fs::path palette = _folder / path_of(palette_name(name));
    QVERIFY2(fs::is_regular_file(palette), palette.c_str());
    QVERIFY(_output_paths.contains(display_text(palette)));
    const QImage image(display_text(palette));
    QCOMPARE(image.size(), QSize(RESOLUTION, RESOLUTION));
}

void AwkwardNamesTest::the_run_reports_every_palette_and_leaves_nothing_else() {
    const int count = static_cast<int>(awkward_names().size());
    QCOMPARE(_output_paths.size(), count);
    QCOMPARE(_window->status_label->text(),
             QStringLiteral("\u2705 Completed! %1 palette(s) generated.").arg(count));
    QCOMPARE(_dialogs.size(), 1);
    QCOMPARE(_dialogs.first().text,
             QStringLiteral("Successfully generated %1 timeline palette(s)!").arg(count));

    // The videos and their palettes, and no temporary file left behind.
    std::set<fs::path> expected;
    for (const AwkwardName& awkward : awkward_names()) {
        expected.insert(path_of(awkward.name));
        expected.insert(path_of(palette_name(awkward.name)));
    }
    std::set<fs::path> present;
    for (const fs::directory_entry& item : fs::directory_iterator(_folder)) {
        present.insert(item.path().filename());
    }
    QVERIFY(present == expected);
}

int AwkwardNamesTest::entry_of(const fs::path& video) const {
    for (std::size_t i = 0; i < _window->video_files.size(); ++i) {
        if (_window->video_files[i].path == video) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QTEST_MAIN(AwkwardNamesTest)
#include "awkward_names_test.moc"
