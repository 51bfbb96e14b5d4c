// "Ignore black bars", the window's setting beside Transparent: where it sits, how it starts,
// and that a run reads it when Generate is pressed and leaves a video's bars out.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <optional>

#include "batch/name_text.h"
#include "batch/processing_worker.h"
#include "gui/drop_zone.h"
#include "gui/main_window.h"
#include "gui_test_support.h"
#include "test_video.h"

using namespace tondoreel;
using namespace tondoreel::testing;

class BlackBarsSettingTest : public QObject {
    Q_OBJECT

private slots:
    void sits_in_the_settings_unchecked();
    void a_run_reads_it_when_it_starts_data();
    void a_run_reads_it_when_it_starts();
};

void BlackBarsSettingTest::sits_in_the_settings_unchecked() {
    MainWindow window;
    window.show();
    QCheckBox* check = window.findChild<QCheckBox*>("crop_bars_check");
    QVERIFY(check != nullptr);
    QCOMPARE(check, window.crop_bars_check);
    QCOMPARE(check->text(), QStringLiteral("Ignore black bars"));
    QVERIFY(!check->isChecked());
    QVERIFY(check->isEnabled());
    QVERIFY(!check->toolTip().isEmpty());

    // At the end of the settings' second row, after its stretch: within the Settings group,
    // below the row of Transparent, and the window no taller.
    auto* row2 = window.findChild<QHBoxLayout*>("row2");
    QVERIFY(row2 != nullptr);
    QCOMPARE(row2->itemAt(row2->count() - 1)->widget(), check);
    QVERIFY(row2->itemAt(row2->count() - 2)->spacerItem() != nullptr);
    const auto* group = qobject_cast<QGroupBox*>(check->parentWidget());
    QVERIFY(group != nullptr);
    QCOMPARE(group->title(), QStringLiteral("Settings"));
    QVERIFY(check->mapTo(&window, QPoint()).y() >
            window.transparent_check->mapTo(&window, QPoint()).y());
    QVERIFY(window.centralWidget()->minimumSizeHint().height() <= 750);
}

void BlackBarsSettingTest::a_run_reads_it_when_it_starts_data() {
    QTest::addColumn<bool>("checked");
    QTest::newRow("unchecked") << false;
    QTest::newRow("checked") << true;
}

// A letterboxed clip (bars of 18 rows above and below a 256 x 108 picture): with the setting,
// its entry ends with the crop found; without, with none looked for.
void BlackBarsSettingTest::a_run_reads_it_when_it_starts() {
    QFETCH(bool, checked);
    TempDir temp;
    ModalDriver driver;
    MainWindow window;
    window.resolution_combo->setCurrentIndex(0);
    window.show();
    const std::filesystem::path clip = temp / "scope.avi";
    write_time_hue_video(clip, 24, {.width = 256, .height = 144}, cv::Rect(0, 18, 256, 108));
    emit window.drop_zone->files_dropped({display_text(clip)});

    window.crop_bars_check->setChecked(checked);
    std::optional<bool> read;
    std::optional<EntryResult> ended;
    connect(&window, &MainWindow::worker_created, &window, [&](ProcessingWorker* worker) {
        read = worker->plan().settings.crop_bars;
        connect(worker, &ProcessingWorker::entry_finished, &window,
                [&](int, const EntryResult& result) { ended = result; });
    });
    driver.expect(click_standard_button(QMessageBox::Ok));
    window.generate_btn->click();
    // Changed during the run: applies to later runs only.
    window.crop_bars_check->setChecked(!checked);
    QVERIFY(wait_for_idle(window));

    QCOMPARE(read, std::optional<bool>(checked));
    QVERIFY(ended.has_value());
    QVERIFY(ended->completed);
    QCOMPARE(ended->crop, checked ? std::optional<VideoRect>(VideoRect{0, 18, 256, 108})
                                  : std::optional<VideoRect>());
}

QTEST_MAIN(BlackBarsSettingTest)
#include "bars_setting_test.moc"
