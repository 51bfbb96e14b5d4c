// The window's palette shape: its place at the end of the profile's description line, its
// default, what a run reads from it and the strip a run then writes beside the disc of an
// earlier run.
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "batch/name_text.h"
#include "core/render/strip_renderer.h"
#include "gui/main_window.h"
#include "gui_test_support.h"
#include "test_video.h"

using namespace tondoreel;
using namespace tondoreel::testing;

namespace {

// A clip of three flat thirds, red, green and blue: a strip shows them from left to right, a
// disc from 6 o'clock counter-clockwise.
QString thirds_video(const std::filesystem::path& folder) {
    std::vector<RgbColor> frames;
    for (const RgbColor color :
         {RgbColor{220, 30, 30}, RgbColor{30, 200, 40}, RgbColor{30, 40, 210}}) {
        frames.insert(frames.end(), 24, color);
    }
    const std::filesystem::path path = folder / "thirds.avi";
    write_flat_video(path, frames);
    return display_text(path);
}

bool near(QColor seen, RgbColor expected) {
    return std::abs(seen.red() - expected.r) <= 12 && std::abs(seen.green() - expected.g) <= 12 &&
           std::abs(seen.blue() - expected.b) <= 12;
}

// Queues `video`, runs with the window's settings and answers the completion dialog.
bool run_once(MainWindow& window, ModalDriver& driver, const QString& video) {
    emit window.drop_zone->files_dropped({video});
    driver.expect(click_standard_button(QMessageBox::Ok));
    window.generate_btn->click();
    return wait_for_idle(window);
}

}  // namespace

class ShapeSettingTest : public QObject {
    Q_OBJECT

private slots:
    void the_shape_ends_the_description_line_and_moves_nothing_else();
    void a_run_reads_the_shape_chosen_when_it_starts();
    void a_strip_run_writes_the_strip_beside_the_disc();
};

void ShapeSettingTest::the_shape_ends_the_description_line_and_moves_nothing_else() {
    MainWindow window;
    window.show();
    auto* settings = window.findChild<QVBoxLayout*>("settings_layout");
    QVERIFY(settings != nullptr);
    QCOMPARE(settings->count(), 3);  // no row of its own: the window keeps its height
    auto* row = qobject_cast<QHBoxLayout*>(settings->itemAt(1)->layout());
    QVERIFY(row != nullptr);
    QCOMPARE(row->objectName(), QStringLiteral("description_row"));
    QCOMPARE(row->count(), 4);
    QCOMPARE(row->itemAt(0)->widget(), window.profile_desc);
    QVERIFY(row->itemAt(1)->spacerItem() != nullptr);
    QCOMPARE(qobject_cast<QLabel*>(row->itemAt(2)->widget())->text(), QStringLiteral("Shape:"));
    QCOMPARE(row->itemAt(3)->widget(), window.shape_combo);

    QCOMPARE(window.shape_combo->count(), 2);
    QCOMPARE(window.shape_combo->itemText(0), QStringLiteral("Disc"));
    QCOMPARE(window.shape_combo->itemText(1), QStringLiteral("Strip"));
    QCOMPARE(window.shape_combo->currentIndex(), 0);
    QVERIFY(!window.shape_combo->isEditable());
    QVERIFY(window.shape_combo->toolTip().contains(QStringLiteral("_strip.png")));

    // The description keeps its line, at the left; the control sits at the right edge of the
    // settings, no taller than the line was.
    QVERIFY(window.profile_desc->text().endsWith(QStringLiteral("bold results")));
    QVERIFY(window.shape_combo->geometry().left() > window.profile_desc->geometry().right());
    QVERIFY(window.shape_combo->geometry().right() > window.width() / 2);
    QCOMPARE(row->geometry().height(), window.profile_desc->sizeHint().height());
    QCOMPARE(window.findChild<QHBoxLayout*>("row1")->count(), 5);
    QVERIFY(window.centralWidget()->minimumSizeHint().height() <= 750);
}

void ShapeSettingTest::a_run_reads_the_shape_chosen_when_it_starts() {
    MainWindow window;
    QCOMPARE(MainWindowProbe::palette_shape(window), PaletteShape::DISC);
    QVERIFY(window.transparent_check->isEnabled());
    window.transparent_check->setChecked(true);

    // A strip has no background: Transparent is greyed out, its tick kept for the next disc.
    window.shape_combo->setCurrentIndex(1);
    QCOMPARE(MainWindowProbe::palette_shape(window), PaletteShape::STRIP);
    QVERIFY(!window.transparent_check->isEnabled());
    QVERIFY(window.transparent_check->isChecked());
    QCOMPARE(window.transparent_check->text(), QStringLiteral("Transparent"));

    window.shape_combo->setCurrentIndex(0);
    QCOMPARE(MainWindowProbe::palette_shape(window), PaletteShape::DISC);
    QVERIFY(window.transparent_check->isEnabled());
    QVERIFY(window.transparent_check->isChecked());
}

void ShapeSettingTest::a_strip_run_writes_the_strip_beside_the_disc() {
    TempDir temp;
    ModalDriver driver;
    MainWindow window;
    window.resolution_combo->setCurrentIndex(0);  // 2000
    window.show();
    const QString video = thirds_video(temp.path());
    QVERIFY(run_once(window, driver, video));
    const QString disc = display_text(temp.path() / "thirds_palette_vibrant.png");
    QCOMPARE(window.output_paths, QStringList{disc});

    window.shape_combo->setCurrentIndex(1);
    window.clear_btn->click();  // the finished entry goes; the same video comes again
    QVERIFY(run_once(window, driver, video));
    const QString strip = display_text(temp.path() / "thirds_palette_vibrant_strip.png");
    QCOMPARE(window.output_paths, QStringList{strip});

    const QImage disc_image(disc);
    QCOMPARE(disc_image.size(), QSize(2000, 2000));
    const QImage strip_image(strip);
    QCOMPARE(strip_image.size(), QSize(2000, strip_height_for(2000)));
    QCOMPARE(strip_image.height(), 500);
    QVERIFY(!strip_image.hasAlphaChannel());
    // The video's course from left to right: red, green, blue, at every height.
    for (const int y : {0, 250, 499}) {
        QVERIFY(near(strip_image.pixelColor(300, y), {220, 30, 30}));
        QVERIFY(near(strip_image.pixelColor(1000, y), {30, 200, 40}));
        QVERIFY(near(strip_image.pixelColor(1700, y), {30, 40, 210}));
    }
    // The same colours as the disc: its first third lies right of 6 o'clock, its last left.
    QCOMPARE(strip_image.pixelColor(300, 100), disc_image.pixelColor(1300, 1700));
    QCOMPARE(strip_image.pixelColor(1700, 100), disc_image.pixelColor(700, 1700));
}

QTEST_MAIN(ShapeSettingTest)
#include "shape_setting_test.moc"
