// A finished row seen without leaving the window: its palette shown large on hovering the row
// (sharp at the screen's density; this program also runs at twice the density), with its path,
// profile and warning; the row dragged out as the palette file; and the mark on a row whose
// palette was made from fewer frames than planned.
#include <QComboBox>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QUrl>
#include <filesystem>

#include "batch/name_text.h"
#include "gui/file_queue_widget.h"
#include "gui/main_window.h"
#include "gui/palette_drag.h"
#include "gui/palette_preview.h"
#include "gui_test_support.h"
#include "test_video.h"

using namespace tondoreel;
using namespace tondoreel::testing;
namespace fs = std::filesystem;

namespace {

// A window whose queue holds a finished clip, a clip cut short (its palette has black wedges)
// and a file that failed, after one run with the smallest palettes.
struct FinishedQueue {
    TempDir temp;
    ModalDriver driver;
    MainWindow window;

    QString text(const char* name) const { return display_text(temp / name); }

    bool make() {
        window.resolution_combo->setCurrentIndex(0);
        window.show();
        write_flat_video(temp / "clip.avi", RgbColor{30, 140, 90}, 48);
        write_flat_video(temp / "cut.avi", RgbColor{200, 60, 40}, 96);
        fs::resize_file(temp / "cut.avi", fs::file_size(temp / "cut.avi") / 2);
        emit window.drop_zone->files_dropped(
            {text("clip.avi"), text("cut.avi"), text("missing.mp4")});
        driver.expect(click_standard_button(QMessageBox::Ok));
        window.generate_btn->click();
        return wait_for_idle(window) && window.video_files[0].status == FileStatus::COMPLETE &&
               window.video_files[1].status == FileStatus::COMPLETE &&
               window.video_files[2].status == FileStatus::ERROR;
    }

    QPoint row_centre(int row) const {
        return window.file_queue->visualItemRect(window.file_queue->item(row)).center();
    }

    // The pointer resting on row `row`, as Qt reports it after the tooltip delay.
    void hover(int row) const {
        QWidget* viewport = window.file_queue->viewport();
        const QPoint at = row_centre(row);
        QHelpEvent event(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport, &event);
    }
};

}  // namespace

class PaletteViewsTest : public QObject {
    Q_OBJECT

private slots:
    void hovering_a_finished_row_shows_its_palette_large();
    void the_large_palette_goes_when_the_pointer_leaves_the_row();
    void rows_without_a_palette_keep_their_plain_tooltip();
    void a_palette_made_from_fewer_frames_is_marked_on_its_row();
    void a_finished_row_drags_out_as_its_palette_file();
    void dragging_starts_only_on_a_finished_row();
};

void PaletteViewsTest::hovering_a_finished_row_shows_its_palette_large() {
    FinishedQueue q;
    QVERIFY(q.make());
    q.hover(0);
    PalettePreview* preview = q.window.file_queue->palette_preview();
    QVERIFY(preview != nullptr);
    QVERIFY(preview->isVisible());
    QVERIFY(preview->isWindow());
    QVERIFY(preview->testAttribute(Qt::WA_ShowWithoutActivating));

    // 256 device-independent pixels, drawn with as many device pixels as the screen has.
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    const QPixmap disc = preview->disc_label->pixmap();
    QCOMPARE(disc.devicePixelRatio(), ratio);
    QCOMPARE(disc.size(), QSize(PalettePreview::SIDE, PalettePreview::SIDE) * ratio);
    // The clip's one colour at the disc's centre; outside the disc nothing is painted.
    const QImage image = disc.toImage();
    const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2 + 10);
    QVERIFY2(qAbs(centre.green() - 140) <= 12 && qAbs(centre.red() - 30) <= 12,
             qPrintable(centre.name()));
    QCOMPARE(image.pixelColor(1, 1).alpha(), 0);

    const QString palette = q.window.file_queue->palette_path(0);
    QCOMPARE(palette, q.text("clip_palette_vibrant.png"));
    QCOMPARE(preview->text_label->text(), QStringLiteral("clip_palette_vibrant.png\nin ") +
                                              display_text(q.temp.path()) +
                                              QStringLiteral("\nProfile: Vibrant"));

    // The cut clip's view adds why some of its wedges are black.
    q.hover(1);
    QVERIFY(preview->isVisible());
    const QString warning = q.window.file_queue->item(1)->toolTip();
    QVERIFY(!warning.isEmpty());
    QVERIFY(preview->text_label->text().startsWith(QStringLiteral("cut_palette_vibrant.png\n")));
    QVERIFY(preview->text_label->text().endsWith(
        QStringLiteral("\nProfile: Vibrant\n\u26A0\uFE0F ") + warning));
}

void PaletteViewsTest::the_large_palette_goes_when_the_pointer_leaves_the_row() {
    FinishedQueue q;
    QVERIFY(q.make());
    QWidget* viewport = q.window.file_queue->viewport();

    q.hover(0);
    QVERIFY(q.window.file_queue->palette_preview()->isVisible());
    // The list follows the pointer by hover events, which need no button held.
    const auto hover_to = [viewport](const QPoint& at) {
        QHoverEvent move(QEvent::HoverMove, QPointF(at), QPointF(viewport->mapToGlobal(at)),
                         QPointF(at));
        QCoreApplication::sendEvent(viewport, &move);
    };
    hover_to(q.row_centre(0) + QPoint(5, 0));  // within the row: it stays
    QVERIFY(q.window.file_queue->palette_preview()->isVisible());
    hover_to(q.row_centre(2));  // onto another row
    QVERIFY(!q.window.file_queue->palette_preview()->isVisible());

    q.hover(0);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(viewport, &leave);
    QVERIFY(!q.window.file_queue->palette_preview()->isVisible());

    // Queued again, the row has no palette to show any more.
    q.hover(0);
    VideoFile queued_again;
    queued_again.path = q.temp / "clip.avi";
    q.window.file_queue->update_item(0, queued_again);
    QVERIFY(!q.window.file_queue->palette_preview()->isVisible());
    q.hover(0);
    QVERIFY(!q.window.file_queue->palette_preview()->isVisible());
}

void PaletteViewsTest::rows_without_a_palette_keep_their_plain_tooltip() {
    FinishedQueue q;
    QVERIFY(q.make());
    q.hover(2);
    QVERIFY(q.window.file_queue->palette_preview() == nullptr ||
            !q.window.file_queue->palette_preview()->isVisible());
    QCOMPARE(q.window.file_queue->item(2)->toolTip(),
             QStringLiteral("Could not open video file (No such file or directory)"));
}

void PaletteViewsTest::a_palette_made_from_fewer_frames_is_marked_on_its_row() {
    FinishedQueue q;
    QVERIFY(q.make());
    FileQueueWidget& queue = *q.window.file_queue;
    QVERIFY(!queue.has_warning_mark(0));  // read in full
    QVERIFY(queue.has_warning_mark(1));   // cut short
    QVERIFY(!queue.has_warning_mark(2));  // failed: its text says so already
    // The row's text stays as it always was; the mark, a yellow sign, is drawn right after the
    // disc, where the plain row shows its green tick.
    QCOMPARE(queue.item(1)->text(), QStringLiteral("\u2705 cut.avi"));
    const auto yellow_beside_the_disc = [&](int row) {
        const QImage shown =
            queue.viewport()->grab(queue.visualItemRect(queue.item(row))).toImage();
        const int side = queue.disc_side();
        const qreal ratio = shown.devicePixelRatio();
        for (int x = static_cast<int>(side * ratio); x < static_cast<int>(4 * side * ratio); ++x) {
            for (int y = 0; y < shown.height(); ++y) {
                const QColor c = shown.pixelColor(x, y);
                if (c.red() > 180 && c.green() > 120 && c.blue() < 90) {
                    return true;
                }
            }
        }
        return false;
    };
    QVERIFY(yellow_beside_the_disc(1));
    QVERIFY(!yellow_beside_the_disc(0));
    // Screen readers hear it too.
    QVERIFY(queue.item(1)
                ->data(Qt::AccessibleDescriptionRole)
                .toString()
                .contains(QStringLiteral("Warning: ") + queue.item(1)->toolTip()));
}

void PaletteViewsTest::a_finished_row_drags_out_as_its_palette_file() {
    FinishedQueue q;
    QVERIFY(q.make());
    const QString palette = q.window.file_queue->palette_path(0);
    std::unique_ptr<QMimeData> data(q.window.file_queue->palette_drag_data(0));
    QVERIFY(data != nullptr);
    QCOMPARE(data->urls(), QList<QUrl>{QUrl::fromLocalFile(palette)});
    QCOMPARE(data->text(), palette);
    QVERIFY(data->formats().contains(QStringLiteral("image/png")));
    QFile file(palette);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(data->data(QStringLiteral("image/png")), file.readAll());
    // A palette deleted since: the drop gets the file's name but no image bytes.
    QVERIFY(QFile::remove(palette));
    QVERIFY(data->data(QStringLiteral("image/png")).isEmpty());
    QVERIFY(q.window.file_queue->palette_drag_data(2) == nullptr);
}

void PaletteViewsTest::dragging_starts_only_on_a_finished_row() {
    FinishedQueue q;
    QVERIFY(q.make());
    FileQueueWidget& queue = *q.window.file_queue;
    QList<int> dragged;
    connect(&queue, &FileQueueWidget::palette_drag_started, this, [&](int row) { dragged << row; });
    // A drag ends at once on this platform, which has no drag and drop of its own.
    const auto press_and_move = [&](int row) {
        const QPoint from = q.row_centre(row);
        QTest::mousePress(queue.viewport(), Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(40, 0)),
                         QPointF(queue.viewport()->mapToGlobal(from + QPoint(40, 0))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(queue.viewport(), &move);
        QTest::mouseRelease(queue.viewport(), Qt::LeftButton, {}, from + QPoint(40, 0));
    };
    press_and_move(2);  // failed: nothing to drag
    QVERIFY(dragged.isEmpty());
    press_and_move(0);
    QCOMPARE(dragged, QList<int>{0});
    // The queue's order is never changed by it.
    QCOMPARE(queue.item(0)->text(), QStringLiteral("\u2705 clip.avi"));
    QCOMPARE(queue.item(2)->text(),
             QStringLiteral("\u274C missing.mp4 - Could not open video file"));
    QCOMPARE(q.window.video_files[0].path, q.temp / "clip.avi");
}

QTEST_MAIN(PaletteViewsTest)
#include "palette_views_test.moc"
