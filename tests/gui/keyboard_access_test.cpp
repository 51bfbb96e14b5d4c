// The window without a mouse and through a screen reader: Ctrl+O and the focused drop zone
// open the file dialog, Delete removes the selected rows when Remove Selected could, Return
// presses a focused button, Shift+F10 and the menu key open a row's menu, and every control
// has a name and a description.
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "batch/name_text.h"
#include "gui/file_queue_widget.h"
#include "gui/main_window.h"
#include "gui_test_support.h"
#include "test_video.h"
#include "tondoreel_version.h"

using namespace tondoreel;
using namespace tondoreel::testing;

namespace {

// Sends synthetic key presses to a real MainWindow and checks what follows in its queue, focus,
// menus and dialogs, then reads the controls and rows back through Qt's accessibility layer.
// Nearly every test builds a new KeyboardFixture, fills the queue by name, sends a key and
// compares the queue or the dialogs recorded by the driver. The answer to a dialog has to be
// registered with the driver before the key or the run that opens it, because an unexpected dialog
// is rejected.
QString accessible(QObject* object, QAccessible::Text text) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
    // A missing interface gives a visible text instead of an empty string, so an exact comparison
    // fails with the reason printed. A check that only asks for non-empty text would accept it, so
    // compare the name exactly first.
    return face != nullptr ? face->text(text) : QStringLiteral("(no interface)");
}

// File names in queue order, without their folder, so that tests can compare with plain literals
// although the scratch folder differs from run to run.
QStringList queued_names(const MainWindow& window) {
    QStringList names;
    for (const VideoFile& entry : window.video_files) {
        names << display_file_name(entry.path);
    }
    return names;
}

// The row menu the queue list has open, if any.
QMenu* open_row_menu(const MainWindow& window) {
    // The list owns its row menus, and a closed one may still be among its children, so only a
    // visible menu counts as open.
    for (QMenu* menu : window.file_queue->findChildren<QMenu*>()) {
        if (menu->isVisible()) {
            return menu;
        }
    }
    return nullptr;
}

// Members are destroyed in reverse order: the window first, then the driver, and the scratch
// folder last. Keep this order, so that the driver is there for as long as the window and the
// files outlive both.
struct KeyboardFixture {
    TempDir temp;
    ModalDriver driver;
    MainWindow window;

    KeyboardFixture() {
        window.show();
        // Qt reports a focused widget only in an active window, so the focus checks and the Tab
        // walk depend on this activation.
        window.activateWindow();
        (void)QTest::qWaitForWindowActive(&window);
    }
    QString text(const char* name) const { return display_text(temp / name); }
    // A file the open dialog can pick: it must be there.
    QString touch(const char* name) const {
        // The temporary QFile closes at the end of the statement and leaves an empty file. That is
        // enough here, as the tests that use it only queue the file and never run it.
        QFile(text(name)).open(QIODevice::WriteOnly);
        return text(name);
    }
    // Emits the drop zone's signal directly, without any drag events. The files need not exist: a
    // name with no file behind it is queued as waiting, and only a run finds out that it cannot be
    // opened.
    void add(const QStringList& names) {
        QStringList paths;
        for (const QString& name : names) {
            paths << display_text(temp / name.toStdString());
        }
        emit window.drop_zone->files_dropped(paths);
    }
};

}  // namespace

// Qt Test calls a slot ending in _data first to fill a table, then runs the slot of the same name
// without the suffix once per row. Each test makes its own window, so none relies on what another
// left behind.
class KeyboardAccessTest : public QObject {
    Q_OBJECT

private slots:
    void ctrl_o_opens_the_file_dialog();
    void the_drop_zone_takes_focus_and_opens_the_dialog_on_enter_or_space_data();
    void the_drop_zone_takes_focus_and_opens_the_dialog_on_enter_or_space();
    void tab_walks_the_controls_in_reading_order();
    void delete_removes_the_selected_rows_when_remove_selected_could();
    void return_presses_the_focused_button();
    void shift_f10_and_the_menu_key_open_the_row_menu_data();
    void shift_f10_and_the_menu_key_open_the_row_menu();
    void every_control_has_a_name_and_a_description_data();
    void every_control_has_a_name_and_a_description();
    void rows_say_their_file_and_state();
    void the_about_box_names_the_version_and_the_libraries_data();
    void the_about_box_names_the_version_and_the_libraries();
};

void KeyboardAccessTest::ctrl_o_opens_the_file_dialog() {
    KeyboardFixture f;
    f.driver.expect(pick_files({f.touch("a.mp4"), f.touch("b.mkv")}));
    // The key goes to the window itself, not to a child. The call returns after the dialog has
    // been answered, so the checks can follow without waiting.
    QTest::keyClick(&f.window, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(f.driver.seen().size(), 1);
    QCOMPARE(f.driver.seen()[0].title, QStringLiteral("Select Video Files"));
    QCOMPARE(queued_names(f.window), QStringList({"a.mp4", "b.mkv"}));
}

void KeyboardAccessTest::the_drop_zone_takes_focus_and_opens_the_dialog_on_enter_or_space_data() {
    QTest::addColumn<int>("key");
    // Qt has separate key codes for the main Return key and the keypad's Enter, so handling one
    // does not cover the other.
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

void KeyboardAccessTest::the_drop_zone_takes_focus_and_opens_the_dialog_on_enter_or_space() {
    QFETCH(int, key);
    KeyboardFixture f;
    // StrongFocus means that the zone takes focus by Tab as well as by a click.
    QCOMPARE(f.window.drop_zone->focusPolicy(), Qt::StrongFocus);
    f.window.drop_zone->setFocus(Qt::TabFocusReason);
    QVERIFY(f.window.drop_zone->hasFocus());
    f.driver.expect(pick_files({f.touch("clip.webm")}));
    QTest::keyClick(f.window.drop_zone, static_cast<Qt::Key>(key));
    QCOMPARE(f.driver.seen().size(), 1);
    QCOMPARE(queued_names(f.window), QStringList({"clip.webm"}));
}

void KeyboardAccessTest::tab_walks_the_controls_in_reading_order() {
    KeyboardFixture f;
    f.add({"a.mp4"});  // Clear All and Generate become enabled, so they take focus
    f.window.drop_zone->setFocus(Qt::TabFocusReason);
    QList<QWidget*> reached = {QApplication::focusWidget()};
    // The starting widget plus nine presses give the ten entries of the expected list. The focus
    // widget is asked for again each time, so every press goes to the control the previous one
    // reached.
    for (int i = 0; i < 9; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget();
    }
    // Remove Selected is disabled with no selection and is passed over.
    const QList<QWidget*> expected = {f.window.drop_zone,         f.window.file_queue,
                                      f.window.clear_btn,         f.window.resolution_combo,
                                      f.window.profile_combo,     f.window.output_combo,
                                      f.window.transparent_check, f.window.cpu_slider,
                                      f.window.crop_bars_check,   f.window.generate_btn};
    QCOMPARE(reached, expected);
}

void KeyboardAccessTest::delete_removes_the_selected_rows_when_remove_selected_could() {
    KeyboardFixture f;
    // Only a.avi is a real video, since the run below has to start on row 0; the other rows are
    // just names.
    write_flat_video(f.temp / "a.avi", RgbColor{200, 30, 30}, 24);
    f.add({"a.avi", "b.mp4", "c.mkv", "d.webm"});
    FileQueueWidget& queue = *f.window.file_queue;
    queue.setFocus();
    // The two rows are deliberately not adjacent. Once row 1 is gone, d.webm moves from row 3 to
    // row 2, so a removal that went on with the old row numbers would not leave a.avi and c.mkv.
    queue.item(1)->setSelected(true);
    queue.item(3)->setSelected(true);
    QVERIFY(f.window.remove_btn->isEnabled());
    QTest::keyClick(&queue, Qt::Key_Delete);
    QCOMPARE(queued_names(f.window), QStringList({"a.avi", "c.mkv"}));
    QCOMPARE(queue.count(), 2);

    // During a run Remove Selected cannot be pressed, and Delete does nothing either.
    WorkerGate gate(f.window, WorkerGate::At::FILE_STARTED, 0);
    // The gate is made before this click because it holds the next worker the window creates. With
    // the worker stopped at row 0, the run cannot end while Delete is being tried.
    f.window.generate_btn->click();
    QVERIFY(gate.wait_until_held());
    queue.item(1)->setSelected(true);
    QVERIFY(!f.window.remove_btn->isEnabled());
    QTest::keyClick(&queue, Qt::Key_Delete);
    QCOMPARE(queued_names(f.window), QStringList({"a.avi", "c.mkv"}));
    // Put in line before the worker goes on, because the closing dialog opens while wait_for_idle
    // processes events.
    f.driver.expect(click_standard_button(QMessageBox::Ok));
    gate.release();
    QVERIFY(wait_for_idle(f.window));
}

void KeyboardAccessTest::return_presses_the_focused_button() {
    KeyboardFixture f;
    f.add({"a.mp4", "b.mp4"});
    f.window.clear_btn->setFocus();
    QTest::keyClick(f.window.clear_btn, Qt::Key_Return);
    // The queue is now empty, which is also what disables Generate for the next step.
    QVERIFY(f.window.video_files.empty());

    // A disabled button stays unpressed; Generate starts a run on Enter.
    f.window.generate_btn->setFocus();
    QVERIFY(!f.window.generate_btn->isEnabled());
    QTest::keyClick(f.window.generate_btn, Qt::Key_Return);
    QVERIFY(f.window.worker == nullptr);
    f.add({"missing.mp4"});
    f.window.generate_btn->setFocus();
    // KeypadModifier accompanies Key_Enter as it does when the keypad's key is really pressed.
    QTest::keyClick(f.window.generate_btn, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(f.window.worker != nullptr);
    QVERIFY(wait_for_idle(f.window));
    // missing.mp4 was never created, so ERROR shows that the key started a run which reached the
    // entry.
    QCOMPARE(f.window.video_files[0].status, FileStatus::ERROR);
}

void KeyboardAccessTest::shift_f10_and_the_menu_key_open_the_row_menu_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    QTest::newRow("Menu") << int(Qt::Key_Menu) << int(Qt::NoModifier);
}

void KeyboardAccessTest::shift_f10_and_the_menu_key_open_the_row_menu() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    KeyboardFixture f;
    f.add({"a.mp4", "b.mp4"});
    FileQueueWidget& queue = *f.window.file_queue;
    queue.setFocus();
    // Row 1 rather than 0, so that a menu opened for the first row regardless of the current one
    // fails the position check.
    queue.setCurrentRow(1);
    QTest::keyClick(&queue, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
    // The menu must be shown without blocking: if it ran its own event loop, keyClick would return
    // only after it had closed, and nothing visible would be found.
    QMenu* menu = open_row_menu(f.window);
    QVERIFY(menu != nullptr);
    // Where the current row is, and for it: a pending row offers nothing but disabled items.
    const QRect row = queue.visualItemRect(queue.item(1));
    // visualItemRect gives viewport coordinates, so the point is mapped from the viewport and not
    // from the list widget.
    QCOMPARE(menu->pos(), queue.viewport()->mapToGlobal(row.center()));
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("Open Palette"));
    QVERIFY(!menu->actions().first()->isEnabled());
    // Closed before the second half, or the last check would find this menu still visible.
    menu->close();

    // With no current row there is no row to offer anything for.
    queue.setCurrentItem(nullptr);
    QTest::keyClick(&queue, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(open_row_menu(f.window) == nullptr);
}

void KeyboardAccessTest::every_control_has_a_name_and_a_description_data() {
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("name");
    // An empty value means that the control's value is not compared. The others are what a new
    // window starts with, so changing a default setting means changing its row here.
    QTest::addColumn<QString>("value");
    QTest::newRow("drop zone") << "drop_zone"
                               << "Add video files"
                               << "";
    QTest::newRow("queue") << "file_queue"
                           << "File queue"
                           << "";
    QTest::newRow("resolution") << "resolution_combo"
                                << "Resolution"
                                << "4000 \u00D7 4000";
    QTest::newRow("profile") << "profile_combo"
                             << "Color profile"
                             << "Vibrant";
    QTest::newRow("output") << "output_combo"
                            << "Output location"
                            << "Same as source";
    QTest::newRow("background") << "transparent_check"
                                << "Transparent background"
                                << "";
    QTest::newRow("cpu") << "cpu_slider"
                         << "CPU usage"
                         << "75";
    QTest::newRow("remove") << "remove_btn"
                            << "Remove selected"
                            << "";
    QTest::newRow("clear") << "clear_btn"
                           << "Clear all"
                           << "";
    QTest::newRow("generate") << "generate_btn"
                              << "Generate palettes"
                              << "";
    QTest::newRow("cancel") << "cancel_btn"
                            << "Cancel"
                            << "";
    QTest::newRow("about") << "about_btn"
                           << "About Tondoreel Pro"
                           << "";
}

void KeyboardAccessTest::every_control_has_a_name_and_a_description() {
    QFETCH(QString, object);
    QFETCH(QString, name);
    QFETCH(QString, value);
    MainWindow window;
    window.show();
    // Controls are looked up by object name, so renaming one in the window breaks its row in the
    // table.
    QWidget* widget = window.findChild<QWidget*>(object);
    QVERIFY(widget != nullptr);
    QCOMPARE(accessible(widget, QAccessible::Name), name);
    QVERIFY(!accessible(widget, QAccessible::Description).isEmpty());
    if (!value.isEmpty()) {
        QCOMPARE(accessible(widget, QAccessible::Value), value);
    }
    // No emoji in what is read out.
    for (const QChar c : accessible(widget, QAccessible::Name)) {
        // A QChar is one UTF-16 unit. U+2705 fails the limit of 0x2000, while U+1F3AC arrives as
        // the pair D83C DFAC and fails as a surrogate; accented Latin letters would pass.
        QVERIFY(!c.isSurrogate() && c.unicode() < 0x2000);
    }
}

void KeyboardAccessTest::rows_say_their_file_and_state() {
    KeyboardFixture f;
    f.add({"missing.mp4", "b.mp4"});
    FileQueueWidget& queue = *f.window.file_queue;
    QCOMPARE(queue.item(0)->data(Qt::AccessibleTextRole).toString(),
             QStringLiteral("missing.mp4, waiting"));
    f.window.generate_btn->click();
    QVERIFY(wait_for_idle(f.window));
    QCOMPARE(queue.item(0)->data(Qt::AccessibleTextRole).toString(),
             QStringLiteral("missing.mp4, failed: Could not open video file"));
    // The description adds the system's reason in brackets, which the shorter row text leaves out.
    QCOMPARE(queue.item(0)->data(Qt::AccessibleDescriptionRole).toString(),
             QStringLiteral("Could not open video file (No such file or directory)"));
    // What a screen reader reads for the row is that text.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&queue);
    QVERIFY(list != nullptr);
    bool found = false;
    for (int i = 0; i < list->childCount(); ++i) {
        // All children are searched, so the test does not depend on the position at which the list
        // exposes its first row.
        found = found || list->child(i)->text(QAccessible::Name) ==
                             QStringLiteral("missing.mp4, failed: Could not open video file");
    }
    QVERIFY(found);
}

void KeyboardAccessTest::the_about_box_names_the_version_and_the_libraries_data() {
    QTest::addColumn<bool>("by_key");
    QTest::newRow("About button") << false;
    QTest::newRow("F1") << true;
}

void KeyboardAccessTest::the_about_box_names_the_version_and_the_libraries() {
    QFETCH(bool, by_key);
    KeyboardFixture f;
    f.driver.expect(click_standard_button(QMessageBox::Ok));
    if (by_key) {
        QTest::keyClick(&f.window, Qt::Key_F1);
    } else {
        QTest::keyClick(f.window.about_btn, Qt::Key_Return);
    }
    QCOMPARE(f.driver.seen().size(), 1);
    // The driver recorded these details while the box was open, so they can still be read after it
    // has closed.
    const SeenDialog& about = f.driver.seen()[0];
    QCOMPARE(about.title, QStringLiteral("About Tondoreel Pro"));
    QCOMPARE(about.parent, &f.window);
    const QStringList lines = about.text.split(u'\n');
    QCOMPARE(lines.first(), QStringLiteral("Tondoreel Pro ") + QString::fromLatin1(VERSION));
    // The trailing space is part of each prefix, and the line must be longer than it: "Qt " alone
    // has 3 characters and fails, while any text after the space passes.
    for (const char* library : {"Qt ", "OpenCV ", "FFmpeg ", "zlib "}) {
        const auto named = std::find_if(lines.begin(), lines.end(), [&](const QString& line) {
            return line.startsWith(QLatin1String(library)) &&
                   line.size() > static_cast<qsizetype>(qstrlen(library));
        });
        QVERIFY2(named != lines.end(), library);
    }
    // qVersion() is the version of the Qt library loaded at run time, which can differ from the
    // one compiled against.
    QVERIFY(about.text.contains(QString::fromLatin1(qVersion())));
    QCOMPARE(about.button_texts, QStringList{QStringLiteral("OK")});
}

// Supplies main() with the application object that widgets need. The moc output is included after
// it because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(KeyboardAccessTest)
#include "keyboard_access_test.moc"
