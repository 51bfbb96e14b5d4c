// What a row offers beyond its text: the palette of a finished entry as a disc, opened with a
// double click or Enter; the context menu (open, show in folder, copy the path, queue again);
// why a failed entry failed on hovering it; and the window around the queue: the quit
// question's default and a layout that does not move when a run starts. The desktop is
// replaced by a recorder, so nothing is launched.
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <fstream>

#include "batch/name_text.h"
#include "batch/processing_worker.h"
#include "gui/desktop_actions.h"
#include "gui/file_queue_widget.h"
#include "gui/main_window.h"
#include "gui/palette_disc.h"
#include "gui/row_menu.h"
#include "gui_test_support.h"
#include "test_video.h"

using namespace tondoreel;
using namespace tondoreel::testing;

namespace {

const RgbColor RED{220, 30, 30};
const RgbColor BLUE{30, 40, 220};

// Everything the window asked of the desktop, in order.
struct DesktopLog {
    QList<QUrl> opened;
    QStringList shown_in_folder;
    QStringList copied;
    bool open_succeeds = true;
};

// A window with the smallest palettes and a recording desktop.
class RowFixture {
public:
    RowFixture() {
        window.resolution_combo->setCurrentIndex(0);
        window.desktop = DesktopActions{
            .open_url =
                [this](const QUrl& url) {
                    log.opened << url;
                    return log.open_succeeds;
                },
            .show_in_folder = [this](const QString& path) { log.shown_in_folder << path; },
            .copy_text = [this](const QString& text) { log.copied << text; },
        };
        window.show();
    }

    // Half its frames red, then half blue: the right half of its palette red, the left blue.
    QString two_colour_video(const QString& name) {
        std::vector<RgbColor> frames(12, RED);
        frames.insert(frames.end(), 12, BLUE);
        write_flat_video(path(name), frames);
        return text(name);
    }
    QString video(const QString& name) {
        write_flat_video(path(name), RED, 24);
        return text(name);
    }
    std::filesystem::path path(const QString& name) const { return temp / name.toStdString(); }
    QString text(const QString& name) const { return display_text(path(name)); }
    QString palette(const QString& stem, const QString& profile = "vibrant") const {
        return text(stem + "_palette_" + profile + ".png");
    }

    void add(const QStringList& paths) { emit window.drop_zone->files_dropped(paths); }

    // Generate, the completion dialog answered with Ok when palettes were made, to the end.
    bool run(bool expect_dialog = true) {
        if (expect_dialog) {
            driver.expect(click_standard_button(QMessageBox::Ok));
        }
        window.generate_btn->click();
        return wait_for_idle(window);
    }

    QListWidgetItem* row(int index) const { return window.file_queue->item(index); }

    TempDir temp;
    ModalDriver driver;
    DesktopLog log;
    MainWindow window;
};

// What the context menu of a row holds: each action's text and whether it is enabled.
QList<std::pair<QString, bool>> menu_items(QMenu* menu) {
    QList<std::pair<QString, bool>> items;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            items.append({action->text(), action->isEnabled()});
        }
    }
    return items;
}

QList<std::pair<QString, bool>> expected_menu(bool has_palette, bool can_queue_again) {
    return {{"Open Palette", has_palette},
            {"Show in Folder", has_palette},
            {"Copy Palette Path", has_palette},
            {"Queue Again", can_queue_again}};
}

void trigger(MainWindow& window, int row, RowAction action) {
    QMenu* menu = MainWindowProbe::row_menu(window, row);
    for (QAction* item : menu->actions()) {
        if (item->text() == row_action_text(action)) {
            item->trigger();
        }
    }
    delete menu;
}

bool near(QRgb pixel, QRgb expected, int tolerance) {
    return std::abs(qRed(pixel) - qRed(expected)) <= tolerance &&
           std::abs(qGreen(pixel) - qGreen(expected)) <= tolerance &&
           std::abs(qBlue(pixel) - qBlue(expected)) <= tolerance;
}

QString describe(QRgb pixel) {
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(qRed(pixel))
        .arg(qGreen(pixel))
        .arg(qBlue(pixel))
        .arg(qAlpha(pixel));
}

// Where each widget below the title sits in the window.
QList<QRect> placements(const MainWindow& window) {
    QList<QRect> rects;
    for (const QWidget* widget :
         {static_cast<const QWidget*>(window.drop_zone),
          static_cast<const QWidget*>(window.file_queue),
          static_cast<const QWidget*>(window.remove_btn),
          static_cast<const QWidget*>(window.clear_btn),
          static_cast<const QWidget*>(window.findChild<QGroupBox*>("settings_group")),
          static_cast<const QWidget*>(window.findChild<QGroupBox*>("progress_group")),
          static_cast<const QWidget*>(window.status_label)}) {
        rects << QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size());
    }
    return rects;
}

// A click, then the second press as the platform reports it, on row `row`'s middle.
void double_click(QListWidget* list, int row) {
    const QPoint middle = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, middle);
    QMouseEvent second(QEvent::MouseButtonDblClick, middle, list->viewport()->mapToGlobal(middle),
                       Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &second);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, middle);
}

void settle_layout() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
}

}  // namespace

class RowActionsTest : public QObject {
    Q_OBJECT

private slots:
    void the_disc_has_the_palettes_sectors_data();
    void the_disc_has_the_palettes_sectors();
    void finished_rows_show_their_palette_and_others_their_text_alone();
    void double_click_and_enter_open_the_palette();
    void the_menu_offers_what_the_row_allows();
    void a_right_click_opens_the_menu();
    void menu_actions_reach_the_desktop();
    void a_palette_no_longer_there_says_so();
    void queue_again_lets_finished_rows_run_with_other_settings();
    void nothing_is_queued_again_during_a_run();
    void failed_rows_tell_why_on_hover_data();
    void failed_rows_tell_why_on_hover();
    void show_in_folder_selects_the_file_or_opens_its_folder();
    void enter_on_the_quit_question_keeps_the_run();
    void starting_and_ending_a_run_moves_nothing();
};

void RowActionsTest::the_disc_has_the_palettes_sectors_data() {
    QTest::addColumn<int>("side");
    QTest::newRow("a row's disc") << 18;
    QTest::newRow("the same on a double-density screen") << 36;
    QTest::newRow("a large one") << 120;
}

// Four wedges: the first from 6 to 3 o'clock, the others following counter-clockwise, as in
// the palette file; outside the disc nothing is painted.
void RowActionsTest::the_disc_has_the_palettes_sectors() {
    QFETCH(int, side);
    const WedgeColors colors{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
    const QImage disc = palette_disc_image(colors, side).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(disc.size(), QSize(side, side));
    const int near_edge = side / 4;
    const int far_edge = side - 1 - side / 4;
    const QList<std::pair<QPoint, QRgb>> expected = {
        {{far_edge, far_edge}, qRgb(255, 0, 0)},    // below right: the first wedge
        {{far_edge, near_edge}, qRgb(0, 255, 0)},   // above right
        {{near_edge, near_edge}, qRgb(0, 0, 255)},  // above left
        {{near_edge, far_edge}, qRgb(255, 255, 0)}  // below left: the last
    };
    for (const auto& [point, colour] : expected) {
        const QRgb pixel = disc.pixel(point);
        QVERIFY2(near(pixel, colour, 0) && qAlpha(pixel) == 255, qPrintable(describe(pixel)));
    }
    for (const QPoint corner :
         {QPoint(0, 0), QPoint(side - 1, 0), QPoint(0, side - 1), QPoint(side - 1, side - 1)}) {
        QCOMPARE(qAlpha(disc.pixel(corner)), 0);
    }
}

// The disc is drawn from the entry's own colours: it looks like the palette file, half red
// and half blue, at a text line's height and sharp at twice the density. A failed row keeps
// its text alone; so does a finished one whose row is redrawn by the next run.
void RowActionsTest::finished_rows_show_their_palette_and_others_their_text_alone() {
    RowFixture f;
    f.add({f.two_colour_video("halves.avi"), f.text("missing.avi")});
    const int row_height = f.window.file_queue->visualItemRect(f.row(0)).height();
    QVERIFY(f.run());
    QCOMPARE(f.window.video_files[0].status, FileStatus::COMPLETE);
    QCOMPARE(f.window.video_files[1].status, FileStatus::ERROR);
    QCOMPARE(f.row(0)->text(), QStringLiteral("\u2705 halves.avi"));
    QCOMPARE(f.row(1)->text(), QStringLiteral("\u274C missing.avi - Could not open video file"));
    QVERIFY(f.row(1)->icon().isNull());

    const int side = f.window.file_queue->disc_side();
    QVERIFY(side >= f.window.file_queue->fontMetrics().height());
    QCOMPARE(f.window.file_queue->iconSize(), QSize(side, side));
    // The rows stay even: a finished row is as tall as a failed one, and as it was before.
    QCOMPARE(f.window.file_queue->visualItemRect(f.row(0)).height(), row_height);
    QCOMPARE(f.window.file_queue->visualItemRect(f.row(1)).height(), row_height);
    const QIcon icon = f.row(0)->icon();
    QVERIFY(!icon.isNull());
    const QImage file(f.palette("halves"));
    QVERIFY(!file.isNull());
    for (const qreal ratio : {1.0, 2.0}) {
        const QPixmap pixmap = icon.pixmap(QSize(side, side), ratio);
        QCOMPARE(pixmap.deviceIndependentSize(), QSizeF(side, side));
        QCOMPARE(pixmap.width(), qRound(side * ratio));  // drawn for that density, not scaled up
        const QImage disc = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        // Well inside each half, against the palette file at the same place.
        for (const double x : {0.25, 0.75}) {
            const QRgb shown = disc.pixel(int(disc.width() * x), disc.height() / 2);
            const QRgb written = file.pixel(int(file.width() * x), file.height() / 2);
            QVERIFY2(near(shown, written, 6),
                     qPrintable(describe(shown) + " against " + describe(written)));
        }
        QCOMPARE(qAlpha(disc.pixel(0, 0)), 0);
    }
    const QRgb right = file.pixel(file.width() * 3 / 4, file.height() / 2);
    QVERIFY2(qRed(right) > qBlue(right), qPrintable(describe(right)));  // red runs first

    // Another run (a new file) leaves the finished row as it is, disc included.
    f.add({f.video("next.avi")});
    QVERIFY(f.run());
    QVERIFY(!f.row(0)->icon().isNull());
    QVERIFY(!f.row(2)->icon().isNull());
    QVERIFY(f.row(1)->icon().isNull());
    for (int i = 0; i < f.window.file_queue->count(); ++i) {
        QCOMPARE(f.row(i)->text(), row_text(f.window.video_files[i]));
    }
}

void RowActionsTest::double_click_and_enter_open_the_palette() {
    RowFixture f;
    f.add({f.video("a.avi"), f.text("gone.avi")});
    QVERIFY(f.run());
    QListWidget* list = f.window.file_queue;
    double_click(list, 0);
    QCOMPARE(f.log.opened, QList<QUrl>{QUrl::fromLocalFile(f.palette("a"))});

    list->setFocus();
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(f.log.opened.size(), 2);
    QCOMPARE(f.log.opened[1], QUrl::fromLocalFile(f.palette("a")));

    // A failed row has no palette to open.
    double_click(list, 1);
    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(f.log.opened.size(), 2);
    QVERIFY(f.log.shown_in_folder.isEmpty());
    QCOMPARE(f.driver.seen().size(), 1);  // the completion dialog only
}

void RowActionsTest::the_menu_offers_what_the_row_allows() {
    RowFixture f;
    f.add({f.video("done.avi"), f.text("failed.avi")});
    QVERIFY(f.run());
    f.add({f.text("waiting.avi")});

    QMenu* done = MainWindowProbe::row_menu(f.window, 0);
    QCOMPARE(menu_items(done), expected_menu(true, true));
    QCOMPARE(done->defaultAction()->text(), QStringLiteral("Open Palette"));
    QCOMPARE(menu_items(MainWindowProbe::row_menu(f.window, 1)), expected_menu(false, true));
    QCOMPARE(menu_items(MainWindowProbe::row_menu(f.window, 2)), expected_menu(false, false));
}

void RowActionsTest::a_right_click_opens_the_menu() {
    RowFixture f;
    f.add({f.video("a.avi")});
    QVERIFY(f.run());
    QListWidget* list = f.window.file_queue;
    emit list->customContextMenuRequested(list->visualItemRect(f.row(0)).center());
    QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QCOMPARE(menu_items(menu), expected_menu(true, true));
    menu->close();

    // Below the last row there is no row to ask about.
    emit list->customContextMenuRequested(QPoint(5, list->viewport()->height() - 2));
    QCoreApplication::processEvents();
    QVERIFY(QApplication::activePopupWidget() == nullptr);
}

void RowActionsTest::menu_actions_reach_the_desktop() {
    RowFixture f;
    f.add({f.video("a.avi"), f.video("b.avi")});
    QVERIFY(f.run());

    trigger(f.window, 1, RowAction::OPEN_PALETTE);
    trigger(f.window, 1, RowAction::SHOW_IN_FOLDER);
    trigger(f.window, 1, RowAction::COPY_PATH);
    QCOMPARE(f.log.opened, QList<QUrl>{QUrl::fromLocalFile(f.palette("b"))});
    QCOMPARE(f.log.shown_in_folder, QStringList{f.palette("b")});
    QCOMPARE(f.log.copied, QStringList{f.palette("b")});

    // A desktop that finds no program for the file says so too.
    f.log.open_succeeds = false;
    f.driver.expect(click_standard_button(QMessageBox::Ok));
    trigger(f.window, 0, RowAction::OPEN_PALETTE);
    QCOMPARE(f.log.opened.size(), 2);
    QCOMPARE(f.driver.seen().size(), 2);
    QCOMPARE(f.driver.seen()[1].title, QStringLiteral("Palette Not Opened"));
    QCOMPARE(f.driver.seen()[1].icon, static_cast<int>(QMessageBox::Warning));
    QCOMPARE(f.driver.seen()[1].text,
             QStringLiteral("No program could be started to show %1.").arg(f.palette("a")));
}

void RowActionsTest::a_palette_no_longer_there_says_so() {
    RowFixture f;
    f.add({f.video("a.avi")});
    QVERIFY(f.run());
    QVERIFY(QFile::remove(f.palette("a")));
    const QString said = QStringLiteral("The palette %1 is no longer there.").arg(f.palette("a"));

    for (const RowAction action : {RowAction::OPEN_PALETTE, RowAction::SHOW_IN_FOLDER}) {
        f.driver.expect(click_standard_button(QMessageBox::Ok));
        trigger(f.window, 0, action);
    }
    f.driver.expect(click_standard_button(QMessageBox::Ok));
    double_click(f.window.file_queue, 0);
    QCOMPARE(f.driver.seen().size(), 4);
    for (int i = 1; i < 4; ++i) {
        QCOMPARE(f.driver.seen()[i].title, QStringLiteral("Palette Not Found"));
        QCOMPARE(f.driver.seen()[i].text, said);
        QCOMPARE(f.driver.seen()[i].parent, &f.window);
    }
    QVERIFY(f.log.opened.isEmpty());
    QVERIFY(f.log.shown_in_folder.isEmpty());
    // Its path can still be copied, to look for it.
    trigger(f.window, 0, RowAction::COPY_PATH);
    QCOMPARE(f.log.copied, QStringList{f.palette("a")});
}

// Queue Again on the selected rows: the finished and the failed one go back to PENDING, with
// their text alone, and the next run, with another profile, processes them; the row that is
// not selected keeps its palette.
void RowActionsTest::queue_again_lets_finished_rows_run_with_other_settings() {
    RowFixture f;
    f.add({f.video("a.avi"), f.video("b.avi"), f.text("later.avi")});
    QVERIFY(f.run());
    QVERIFY(!f.window.generate_btn->isEnabled());
    QCOMPARE(f.window.video_files[2].status, FileStatus::ERROR);
    write_flat_video(f.path("later.avi"), BLUE, 24);

    f.row(0)->setSelected(true);
    f.row(2)->setSelected(true);
    trigger(f.window, 2, RowAction::QUEUE_AGAIN);
    QCOMPARE(f.window.video_files[0].status, FileStatus::PENDING);
    QCOMPARE(f.window.video_files[1].status, FileStatus::COMPLETE);
    QCOMPARE(f.window.video_files[2].status, FileStatus::PENDING);
    QCOMPARE(f.window.video_files[0].progress, 0.0);
    QCOMPARE(f.row(0)->text(), QStringLiteral("\u23F3 a.avi"));
    QCOMPARE(f.row(2)->text(), QStringLiteral("\u23F3 later.avi"));
    QVERIFY(f.row(0)->icon().isNull());
    QVERIFY(f.row(2)->toolTip().isEmpty());
    QVERIFY(!f.row(1)->icon().isNull());
    QVERIFY(f.window.file_queue->palette_path(0).isEmpty());
    QVERIFY(f.window.generate_btn->isEnabled());
    QCOMPARE(menu_items(MainWindowProbe::row_menu(f.window, 0)), expected_menu(false, false));

    f.window.profile_combo->setCurrentText("Median");
    QVERIFY(f.run());
    QCOMPARE(f.window.video_files[0].status, FileStatus::COMPLETE);
    QCOMPARE(f.window.video_files[2].status, FileStatus::COMPLETE);
    QVERIFY(QFile::exists(f.palette("a", "median")));
    QVERIFY(QFile::exists(f.palette("later", "median")));
    QVERIFY(!QFile::exists(f.palette("b", "median")));
    QCOMPARE(f.window.file_queue->palette_path(0), f.palette("a", "median"));
    QVERIFY(!f.row(0)->icon().isNull());
    QCOMPARE(f.window.status_label->text(),
             QStringLiteral("\u2705 Completed! 3 palette(s) generated."));
}

// While a run lasts its queue is frozen: the menu offers no Queue Again, and the action
// itself changes nothing.
void RowActionsTest::nothing_is_queued_again_during_a_run() {
    RowFixture f;
    f.add({f.video("a.avi")});
    QVERIFY(f.run());
    f.add({f.video("b.avi")});
    {
        WorkerGate gate(f.window, WorkerGate::At::FILE_PROGRESS, 1);
        f.window.generate_btn->click();
        QVERIFY(gate.wait_until_held());
        QMenu* menu = MainWindowProbe::row_menu(f.window, 0);
        QCOMPARE(menu_items(menu), expected_menu(true, false));
        for (QAction* action : menu->actions()) {
            if (action->text() == row_action_text(RowAction::QUEUE_AGAIN)) {
                action->trigger();  // as a menu opened before the run would
            }
        }
        QCOMPARE(f.window.video_files[0].status, FileStatus::COMPLETE);
        QVERIFY(!f.window.generate_btn->isVisible());
        f.driver.expect(click_standard_button(QMessageBox::Ok));
    }
    QVERIFY(wait_for_idle(f.window));
    QCOMPARE(f.window.video_files[0].status, FileStatus::COMPLETE);
    QCOMPARE(f.window.video_files[1].status, FileStatus::COMPLETE);
}

void RowActionsTest::failed_rows_tell_why_on_hover_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("tooltip");
    QTest::newRow("missing") << "missing.mp4"
                             << "Could not open video file (No such file or directory)";
    QTest::newRow("not a video") << "notes.mp4"
                                 << "Could not open video file (not a video this program can read)";
    QTest::newRow("a folder") << "Trip.mov"
                              << "Could not open video file (not a regular file)";
    if (::geteuid() != 0) {  // root reads any file
        QTest::newRow("unreadable") << "locked.avi"
                                    << "Could not open video file (Permission denied)";
    }
}

// The row's text stays the message alone; hovering it tells what the system said.
void RowActionsTest::failed_rows_tell_why_on_hover() {
    QFETCH(QString, name);
    QFETCH(QString, tooltip);
    RowFixture f;
    std::ofstream(f.path("notes.mp4")) << "not a video\n";
    std::filesystem::create_directory(f.path("Trip.mov"));
    write_flat_video(f.path("locked.avi"), RED, 4);
    std::filesystem::permissions(f.path("locked.avi"), std::filesystem::perms::none);
    f.add({f.text(name)});
    QVERIFY(f.run(false));
    QCOMPARE(f.window.video_files[0].status, FileStatus::ERROR);
    QCOMPARE(f.row(0)->text(), QStringLiteral("\u274C ") + name + " - Could not open video file");
    QCOMPARE(f.row(0)->toolTip(), tooltip);
    QVERIFY(f.driver.seen().isEmpty());
}

void RowActionsTest::show_in_folder_selects_the_file_or_opens_its_folder() {
    const QString path = QStringLiteral("/videos/out/a_palette_vibrant.png");
    for (const bool file_manager_answers : {true, false}) {
        QStringList asked;
        QList<QUrl> opened;
        show_in_folder(
            path, DesktopSystem::OTHER,
            [&](const QString& selected) {
                asked << selected;
                return file_manager_answers;
            },
            [&](const QUrl& url) {
                opened << url;
                return true;
            });
        QCOMPARE(asked, QStringList{path});
        QCOMPARE(opened, file_manager_answers
                             ? QList<QUrl>{}
                             : QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/videos/out"))});
    }
}

// Enter on "Processing is still in progress. Are you sure you want to quit?" answers No.
void RowActionsTest::enter_on_the_quit_question_keeps_the_run() {
    RowFixture f;
    f.add({f.video("a.avi")});
    {
        WorkerGate gate(f.window, WorkerGate::At::FILE_PROGRESS, 0);
        f.window.generate_btn->click();
        QVERIFY(gate.wait_until_held());
        QString default_button;
        f.driver.expect([&](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            if (box->defaultButton() != nullptr) {
                default_button = box->defaultButton()->text();
            }
            QTest::keyClick(box, Qt::Key_Return);
        });
        QVERIFY(!f.window.close());
        QCOMPARE(default_button, QStringLiteral("&No"));
        QCOMPARE(f.driver.seen()[0].title, QStringLiteral("Processing in Progress"));
        QVERIFY(f.window.isVisible());
        QVERIFY(f.window.worker != nullptr && f.window.worker->isRunning());
        f.driver.expect(click_standard_button(QMessageBox::Ok));
    }
    QVERIFY(wait_for_idle(f.window));
    QCOMPARE(f.window.video_files[0].status, FileStatus::COMPLETE);
}

// The progress bar appearing and Cancel taking Generate's place leave every widget where it
// was, the queue list's height included.
void RowActionsTest::starting_and_ending_a_run_moves_nothing() {
    RowFixture f;
    f.add({f.video("a.avi")});
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    settle_layout();
    const QList<QRect> idle = placements(f.window);
    const QRect generate(f.window.generate_btn->mapTo(&f.window, QPoint(0, 0)),
                         f.window.generate_btn->size());
    {
        WorkerGate gate(f.window, WorkerGate::At::FILE_PROGRESS, 0);
        f.window.generate_btn->click();
        QVERIFY(gate.wait_until_held());
        settle_layout();
        QVERIFY(f.window.progress_bar->isVisible());
        QCOMPARE(placements(f.window), idle);
        // Cancel sits in the same row, no lower than Generate's top and within its height.
        const QRect cancel(f.window.cancel_btn->mapTo(&f.window, QPoint(0, 0)),
                           f.window.cancel_btn->size());
        QVERIFY(cancel.top() >= generate.top() && cancel.bottom() <= generate.bottom());
        f.driver.expect(click_standard_button(QMessageBox::Ok));
    }
    QVERIFY(wait_for_idle(f.window));
    settle_layout();
    QCOMPARE(placements(f.window), idle);
}

QTEST_MAIN(RowActionsTest)
#include "row_actions_test.moc"
