// The window as it opens, and the settings controls: defaults, live labels, the folder chooser
// and the values a run reads.
#include "gui/main_window.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "batch/name_text.h"
#include "gui/application.h"
#include "gui/file_queue_widget.h"
#include "gui_test_support.h"
#include "test_video.h"

using namespace tondoreel;
using namespace tondoreel::testing;

// Lets test data tables carry the enum in a column, for addColumn and QFETCH. It has to stand at
// global scope.
Q_DECLARE_METATYPE(tondoreel::ProfileType)

namespace {

QStringList combo_items(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) {
        items << combo->itemText(i);
    }
    return items;
}

// Finds a descendant by type and object name, or returns nullptr. Callers use the result
// unchecked, so an object name changed in the window must change here too.
template <typename T>
T* named(const MainWindow& window, const char* name) {
    return window.findChild<T*>(QString::fromLatin1(name));
}

}  // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data fills a table for
// the slot of the same name without that ending, which then runs once for each row. Nearly every
// test builds its own window, so no settings carry over between rows.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void start_up_names_the_application_and_picks_fusion();
    void start_up_gives_the_window_the_launchers_icon();
    void closing_the_window_ends_the_event_loop_with_status_0();
    void opens_with_its_fields_empty_and_no_bars();
    void widgets_show_their_initial_texts_and_states();
    void main_layout_lists_the_items_in_order_with_one_stretch_data();
    void main_layout_lists_the_items_in_order_with_one_stretch();
    void settings_rows_are_laid_out_as_columns_and_a_slider_row();
    void defaults_are_what_a_run_reads();
    void resolution_is_read_from_the_item_text_data();
    void resolution_is_read_from_the_item_text();
    void cpu_slider_updates_its_label_and_the_limit_data();
    void cpu_slider_updates_its_label_and_the_limit();
    void each_profile_shows_its_description_data();
    void each_profile_shows_its_description();
    void building_the_window_opens_no_dialog();
    void picking_a_folder_names_it_and_runs_use_it();
    void cancelling_the_chooser_forgets_the_folder_but_keeps_the_item_text();
    void reselecting_the_current_custom_item_opens_nothing();
    void a_root_folder_leaves_the_item_with_the_icon_alone();
};

// The test main creates the application object but does not call configure_application(), so the
// test does. What it sets belongs to the whole process and stays in force for the tests that
// follow.
void MainWindowTest::start_up_names_the_application_and_picks_fusion() {
    configure_application();
    QCOMPARE(QApplication::applicationName(), QStringLiteral("Tondoreel Pro"));
    QCOMPARE(QApplication::organizationName(), QStringLiteral("Tondoreel"));
    QCOMPARE(QApplication::style()->name(), QStringLiteral("fusion"));
}

void MainWindowTest::start_up_gives_the_window_the_launchers_icon() {
    // Called again here so that the test also passes when run on its own.
    configure_application();
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("org.tondoreel.TondoreelPro"));
    // Built after the configuration, so that the window can pick up the icon set there.
    MainWindow window;
    const QImage icon = window.windowIcon().pixmap(48, 48).toImage();
    QVERIFY2(!icon.isNull(), "no icon could be drawn (is Qt's SVG support installed?)");
    // The built-in copy and an installed one are the same drawing: a dark disc whose first
    // wedge, just right of 6 o'clock, is red.
    QCOMPARE(icon.size(), QSize(48, 48));
    // The middle of the 48-pixel image. Limits instead of exact values leave room for differences
    // in rendering.
    const QColor centre = icon.pixelColor(24, 24);
    QVERIFY2(centre.red() < 60 && centre.green() < 60 && centre.blue() < 60,
             qPrintable(centre.name()));
    // Two pixels right of the centre and 16 below it, as y grows downwards: inside the disc, just
    // past 6 o'clock.
    const QColor first_wedge = icon.pixelColor(26, 40);
    QVERIFY2(first_wedge.red() > 200 && first_wedge.green() < 120 && first_wedge.blue() < 120,
             qPrintable(first_wedge.name()));
    // The corner lies outside the disc and must be fully transparent.
    QCOMPARE(icon.pixelColor(0, 0).alpha(), 0);
}

void MainWindowTest::closing_the_window_ends_the_event_loop_with_status_0() {
    // Would record and reject a question asked on closing, which the last check then reports
    // instead of the test hanging.
    ModalDriver driver;
    MainWindow window;
    window.show();
    // The zero timer fires only once exec() is running. Closing the window earlier would leave the
    // loop without the event that ends it.
    QTimer::singleShot(0, &window, &QWidget::close);
    // Qt quits the loop when the last visible window closes, and exec() returns the exit code.
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!window.isVisible());
    QVERIFY(driver.seen().isEmpty());
}

void MainWindowTest::opens_with_its_fields_empty_and_no_bars() {
    MainWindow window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Tondoreel Pro"));
    QCOMPARE(window.minimumSize(), QSize(750, 700));
    // The window is never shown here, so this is the size it was built with, before a window
    // manager can change it.
    QCOMPARE(window.size(), QSize(850, 750));
    QVERIFY(window.video_files.empty());
    QVERIFY(window.worker == nullptr);
    QVERIFY(window.output_paths.isEmpty());
    QVERIFY(!window.custom_output_path.has_value());
    // findChild searches all descendants, so a bar nested anywhere inside the window would be
    // found as well.
    QVERIFY(window.findChild<QMenuBar*>() == nullptr);
    QVERIFY(window.findChild<QToolBar*>() == nullptr);
    QVERIFY(window.findChild<QStatusBar*>() == nullptr);
    QCOMPARE(window.centralWidget()->objectName(), QStringLiteral("central"));
}

void MainWindowTest::widgets_show_their_initial_texts_and_states() {
    MainWindow window;
    // Without this, isVisible() is false for every widget and the visibility checks below would
    // prove nothing.
    window.show();

    QCOMPARE(named<QLabel>(window, "title")->text(), QStringLiteral("\U0001F3A8 Tondoreel Pro"));
    QCOMPARE(named<QLabel>(window, "version_label")->text(), QStringLiteral("v2.0"));
    QCOMPARE(named<QLabel>(window, "queue_label")->text(), QStringLiteral("File Queue:"));
    QCOMPARE(named<QGroupBox>(window, "settings_group")->title(), QStringLiteral("Settings"));
    QCOMPARE(named<QGroupBox>(window, "progress_group")->title(), QStringLiteral("Progress"));

    auto* resolution = named<QComboBox>(window, "resolution_combo");
    // The separator is the multiplication sign, not the letter x. The texts matter beyond display,
    // since a run takes its resolution from them.
    QCOMPARE(combo_items(resolution),
             QStringList({"2000 \u00D7 2000", "4000 \u00D7 4000", "8000 \u00D7 8000"}));
    QCOMPARE(resolution->currentIndex(), 1);
    QVERIFY(!resolution->isEditable());

    auto* profile = named<QComboBox>(window, "profile_combo");
    // The order counts too: each_profile_shows_its_description() relies on index 0 being a profile
    // other than Vibrant.
    QCOMPARE(combo_items(profile), QStringList({"Average", "Mode", "Vibrant", "Dominant", "Median",
                                                "Highlight", "Weighted"}));
    QCOMPARE(profile->currentText(), QStringLiteral("Vibrant"));
    QCOMPARE(profile->minimumWidth(), 120);

    auto* output = named<QComboBox>(window, "output_combo");
    QCOMPARE(combo_items(output), QStringList({"Same as source", "Custom folder..."}));
    QCOMPARE(output->currentIndex(), 0);

    auto* transparent = named<QCheckBox>(window, "transparent_check");
    QCOMPARE(transparent->text(), QStringLiteral("Transparent"));
    QVERIFY(!transparent->isChecked());

    auto* description = named<QLabel>(window, "profile_desc");
    // The information sign and its variation selector come before each description; the
    // per-profile test adds the same prefix.
    QCOMPARE(description->text(),
             QStringLiteral("\u2139\uFE0F Most saturated color for bold results"));
    QVERIFY(!description->wordWrap());

    auto* slider = named<QSlider>(window, "cpu_slider");
    QCOMPARE(slider->orientation(), Qt::Horizontal);
    // The slider holds whole percents, while a run reads a fraction: 75 here becomes 0.75.
    QCOMPARE(slider->minimum(), 25);
    QCOMPARE(slider->maximum(), 100);
    QCOMPARE(slider->value(), 75);
    QCOMPARE(slider->tickPosition(), QSlider::TicksBelow);
    QCOMPARE(slider->tickInterval(), 25);
    QCOMPARE(slider->maximumWidth(), 200);
    QCOMPARE(slider->singleStep(), 1);
    QCOMPARE(slider->pageStep(), 10);
    QCOMPARE(named<QLabel>(window, "cpu_value_label")->text(), QStringLiteral("75%"));
    QCOMPARE(named<QLabel>(window, "cpu_value_label")->minimumWidth(), 45);
    QCOMPARE(named<QLabel>(window, "cpu_hint")->text(),
             QStringLiteral("(Lower = slower but less system impact)"));

    QCOMPARE(named<QLabel>(window, "status_label")->text(), QStringLiteral("Ready"));
    // The short form doubles each digit, so this is #888888.
    QCOMPARE(named<QLabel>(window, "status_label")->palette().color(QPalette::WindowText),
             QColor("#888"));
    // The window is shown by now, so a false result means that the bar itself or a container of it
    // is hidden.
    QVERIFY(!named<QProgressBar>(window, "progress_bar")->isVisible());
    QVERIFY(!named<QPushButton>(window, "cancel_btn")->isVisible());
    QCOMPARE(named<QPushButton>(window, "cancel_btn")->text(), QStringLiteral("Cancel"));

    auto* generate = named<QPushButton>(window, "generate_btn");
    QVERIFY(generate->isVisible());
    // The queue is still empty, so the button is shown but cannot be pressed; the same goes for
    // the two queue buttons below.
    QVERIFY(!generate->isEnabled());
    QCOMPARE(generate->text(), QStringLiteral("\U0001F3AC Generate Palettes"));
    QCOMPARE(named<QPushButton>(window, "remove_btn")->text(), QStringLiteral("Remove Selected"));
    QVERIFY(!named<QPushButton>(window, "remove_btn")->isEnabled());
    QCOMPARE(named<QPushButton>(window, "clear_btn")->text(), QStringLiteral("Clear All"));
    QVERIFY(!named<QPushButton>(window, "clear_btn")->isEnabled());

    // The public pointers and the named children must be the same objects, because tests reach the
    // widgets both ways.
    QCOMPARE(named<DropZone>(window, "drop_zone"), window.drop_zone);
    QCOMPARE(named<FileQueueWidget>(window, "file_queue"), window.file_queue);
}

// Only the queue list has a stretch, so it takes the spare height when the window grows. Some
// names belong to nested layouts and others to widgets.
void MainWindowTest::main_layout_lists_the_items_in_order_with_one_stretch_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("stretch");
    QTest::newRow("title row") << 0 << "title_layout" << 0;
    QTest::newRow("drop zone") << 1 << "drop_zone" << 0;
    QTest::newRow("queue caption") << 2 << "queue_label" << 0;
    QTest::newRow("queue list") << 3 << "file_queue" << 1;
    QTest::newRow("queue buttons") << 4 << "queue_controls" << 0;
    QTest::newRow("settings") << 5 << "settings_group" << 0;
    QTest::newRow("progress") << 6 << "progress_group" << 0;
    QTest::newRow("action buttons") << 7 << "button_layout" << 0;
}

void MainWindowTest::main_layout_lists_the_items_in_order_with_one_stretch() {
    QFETCH(int, position);
    QFETCH(QString, name);
    QFETCH(int, stretch);

    MainWindow window;
    auto* main_layout = qobject_cast<QBoxLayout*>(window.centralWidget()->layout());
    QVERIFY(main_layout != nullptr);
    QCOMPARE(main_layout->objectName(), QStringLiteral("main_layout"));
    // One item for each row of the table, at positions 0 to 7. An item added to the window needs a
    // row there and a new count here.
    QCOMPARE(main_layout->count(), 8);
    QCOMPARE(main_layout->contentsMargins(), QMargins(20, 20, 20, 20));
    QCOMPARE(main_layout->spacing(), 12);

    QLayoutItem* item = main_layout->itemAt(position);
    // A layout item holds a widget, a nested layout or a spacer. The casts give both branches one
    // type, and a spacer comes out as null, which the next check catches.
    const QObject* object = item->widget() != nullptr ? static_cast<QObject*>(item->widget())
                                                      : static_cast<QObject*>(item->layout());
    QVERIFY(object != nullptr);
    QCOMPARE(object->objectName(), name);
    QCOMPARE(main_layout->stretch(position), stretch);
}

void MainWindowTest::settings_rows_are_laid_out_as_columns_and_a_slider_row() {
    MainWindow window;
    // Showing the window activates its layouts; until then the geometry read below is not
    // meaningful.
    window.show();
    auto* row1 = window.findChild<QHBoxLayout*>("row1");
    QVERIFY(row1 != nullptr);
    QCOMPARE(row1->spacing(), 20);
    QCOMPARE(row1->count(), 5);  // four columns and the trailing stretch
    const QStringList captions = {
        "Resolution:", "Color Profile:", "Output Location:", "Background:"};
    // In the same order as the captions, since the loop uses one index for both lists and for the
    // column position.
    const QList<QWidget*> controls = {window.resolution_combo, window.profile_combo,
                                      window.output_combo, window.transparent_check};
    for (int i = 0; i < 4; ++i) {
        // Each column holds its caption at 0 and its control at 1. Position 4 is left out of the
        // loop because it is the stretch.
        QLayout* column = row1->itemAt(i)->layout();
        QVERIFY(qobject_cast<QVBoxLayout*>(column) != nullptr);
        QCOMPARE(qobject_cast<QLabel*>(column->itemAt(0)->widget())->text(), captions[i]);
        QCOMPARE(column->itemAt(1)->widget(), controls[i]);
    }
    QVERIFY(row1->itemAt(4)->spacerItem() != nullptr);

    // The columns sit at the left: the stretch takes the spare width.
    QVERIFY(window.transparent_check->geometry().right() < window.width() / 2 + 200);

    // A single row without columns: caption, slider, value and hint side by side, then the stretch
    // that keeps them to the left.
    auto* row2 = window.findChild<QHBoxLayout*>("row2");
    QVERIFY(row2 != nullptr);
    QCOMPARE(qobject_cast<QLabel*>(row2->itemAt(0)->widget())->text(),
             QStringLiteral("CPU Usage:"));
    QCOMPARE(row2->itemAt(1)->widget(), window.cpu_slider);
    QCOMPARE(row2->itemAt(2)->widget(), window.cpu_value_label);
    QCOMPARE(row2->itemAt(3)->widget()->objectName(), QStringLiteral("cpu_hint"));
    QVERIFY(row2->itemAt(4)->spacerItem() != nullptr);

    // The visible action button is centred between two stretches.
    const QRect generate = window.generate_btn->geometry();
    // Two pixels of tolerance absorb integer rounding: with a central widget 850 wide, the
    // button's centre may lie from 423 to 427.
    QVERIFY(qAbs(generate.center().x() - window.centralWidget()->width() / 2) <= 2);
}

// Goes through the probe to the window's own getters, so it checks the values a run would get and
// not just what the controls display.
void MainWindowTest::defaults_are_what_a_run_reads() {
    MainWindow window;
    QCOMPARE(MainWindowProbe::resolution(window), 4000);
    QCOMPARE(MainWindowProbe::profile_type(window), ProfileType::VIBRANT);
    // No folder stands for "Same as source".
    QVERIFY(!MainWindowProbe::output_folder(window).has_value());
    QVERIFY(!window.transparent_check->isChecked());
    QCOMPARE(MainWindowProbe::cpu_limit(window), 0.75);
}

// The first column is the item's index in the combo box, the second the number expected from its
// text.
void MainWindowTest::resolution_is_read_from_the_item_text_data() {
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("resolution");
    QTest::newRow("2000") << 0 << 2000;
    QTest::newRow("4000") << 1 << 4000;
    QTest::newRow("8000") << 2 << 8000;
}

void MainWindowTest::resolution_is_read_from_the_item_text() {
    QFETCH(int, item);
    QFETCH(int, resolution);
    MainWindow window;
    // Item 1 is already current, so that row changes nothing and shows that the getter does not
    // depend on a change signal.
    window.resolution_combo->setCurrentIndex(item);
    QCOMPARE(MainWindowProbe::resolution(window), resolution);
}

// The rows cover both ends of the slider's range and 40, which lies between two tick marks and
// must not snap to either.
void MainWindowTest::cpu_slider_updates_its_label_and_the_limit_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("label");
    QTest::addColumn<double>("limit");
    QTest::newRow("lowest") << 25 << "25%" << 0.25;
    QTest::newRow("forty") << 40 << "40%" << 0.40;
    QTest::newRow("highest") << 100 << "100%" << 1.0;
}

void MainWindowTest::cpu_slider_updates_its_label_and_the_limit() {
    QFETCH(int, value);
    QFETCH(QString, label);
    QFETCH(double, limit);
    MainWindow window;
    // The slider would clamp a value outside 25 to 100, so rows must stay within that range. The
    // label is updated before the call returns.
    window.cpu_slider->setValue(value);
    QCOMPARE(window.cpu_value_label->text(), label);
    // QCOMPARE compares doubles with a small relative tolerance, so rounding in the conversion
    // from percent does not matter.
    QCOMPARE(MainWindowProbe::cpu_limit(window), limit);
}

// Vibrant comes last as the way back to the initial choice; the other rows follow the order of the
// combo box.
void MainWindowTest::each_profile_shows_its_description_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<ProfileType>("type");
    QTest::addColumn<QString>("description");
    QTest::newRow("Average") << "Average" << ProfileType::AVERAGE
                             << "Smooth blend with saturation boost, dark pixels filtered";
    QTest::newRow("Mode") << "Mode" << ProfileType::MODE
                          << "Most common color, with extremes filtered";
    QTest::newRow("Dominant") << "Dominant" << ProfileType::DOMINANT
                              << "K-means clustered dominant color";
    QTest::newRow("Median") << "Median" << ProfileType::MEDIAN
                            << "Median color, resistant to outliers";
    QTest::newRow("Highlight") << "Highlight" << ProfileType::HIGHLIGHT
                               << "Bright pixels emphasized, captures scene glow";
    QTest::newRow("Weighted") << "Weighted" << ProfileType::WEIGHTED
                              << "Saturation-weighted average for colorful results";
    QTest::newRow("back to Vibrant")
        << "Vibrant" << ProfileType::VIBRANT << "Most saturated color for bold results";
}

void MainWindowTest::each_profile_shows_its_description() {
    QFETCH(QString, profile);
    QFETCH(ProfileType, type);
    QFETCH(QString, description);
    MainWindow window;
    // In the Average row this call is itself the change, and the next one then finds its item
    // already current.
    window.profile_combo->setCurrentIndex(0);  // leave Vibrant so that every row is a change
    // On a combo box that is not editable this selects the item with that text, and does nothing
    // if there is none. A misspelt row would therefore leave Average selected and fail below.
    window.profile_combo->setCurrentText(profile);
    QCOMPARE(window.profile_desc->text(), QStringLiteral("\u2139\uFE0F ") + description);
    QCOMPARE(MainWindowProbe::profile_type(window), type);
}

void MainWindowTest::building_the_window_opens_no_dialog() {
    ModalDriver driver;
    MainWindow window;
    window.show();
    // Long enough for about four polls of the driver, which looks every 5 ms, so a dialog opened
    // late would be seen too.
    QTest::qWait(20);
    QVERIFY(driver.seen().isEmpty());
}

// Follows one folder through three states: chosen, set aside for "Same as source", and chosen
// again. custom_output_path is what the window remembers, while the probe gives what a run would
// use.
void MainWindowTest::picking_a_folder_names_it_and_runs_use_it() {
    TempDir temp;
    const QString folder = QDir(QString::fromStdString(temp.path().string())).filePath("Palettes");
    QVERIFY(QDir().mkpath(folder));

    ModalDriver driver;
    MainWindow window;
    window.show();
    // Must come before the index changes: the chooser opens and is answered inside
    // setCurrentIndex(), so afterwards it would be too late.
    driver.expect(pick_folder(folder));
    window.output_combo->setCurrentIndex(1);

    QCOMPARE(driver.seen().size(), 1);
    QCOMPARE(driver.seen()[0].class_name, QStringLiteral("QFileDialog"));
    QCOMPARE(driver.seen()[0].title, QStringLiteral("Select Output Folder"));
    QCOMPARE(driver.seen()[0].parent, &window);
    QCOMPARE(window.output_combo->currentIndex(), 1);
    // The item shows only the last part of the path, so a folder ending in /Palettes reads as the
    // icon and "Palettes".
    QCOMPARE(window.output_combo->itemText(1), QStringLiteral("\U0001F4C1 Palettes"));
    QVERIFY(window.custom_output_path.has_value());
    // Compared as QDir, so that differences in spelling such as a trailing slash do not count.
    QCOMPARE(QDir(QString::fromStdString(window.custom_output_path->string())), QDir(folder));
    QCOMPARE(MainWindowProbe::output_folder(window), window.custom_output_path);

    // "Same as source" keeps the folder in mind but out of use, and asks nothing.
    window.output_combo->setCurrentIndex(0);
    // Still 1, so going back to the first item opened no chooser.
    QCOMPARE(driver.seen().size(), 1);
    QVERIFY(window.custom_output_path.has_value());
    QVERIFY(!MainWindowProbe::output_folder(window).has_value());

    // Back to the custom item: the chooser opens again although a folder is remembered.
    driver.expect(pick_folder(folder));
    window.output_combo->setCurrentIndex(1);
    QCOMPARE(driver.seen().size(), 2);
    QCOMPARE(MainWindowProbe::output_folder(window), window.custom_output_path);
}

void MainWindowTest::cancelling_the_chooser_forgets_the_folder_but_keeps_the_item_text() {
    TempDir temp;
    const QString folder = QString::fromStdString(temp.path().string());
    const QString folder_name = QDir(folder).dirName();

    ModalDriver driver;
    MainWindow window;

    // Cancelled before any folder was chosen: back to the start.
    driver.expect(reject_dialog());
    // The chooser is rejected during this call, and the window has returned to item 0 by the time
    // it ends. That return opens no second dialog, as the count of 1 shows.
    window.output_combo->setCurrentIndex(1);
    QCOMPARE(driver.seen().size(), 1);
    QCOMPARE(window.output_combo->currentIndex(), 0);
    QCOMPARE(window.output_combo->itemText(1), QStringLiteral("Custom folder..."));
    QVERIFY(!window.custom_output_path.has_value());

    driver.expect(pick_folder(folder));
    window.output_combo->setCurrentIndex(1);
    // Moves away from the custom item, because only a change of index brings up the chooser again.
    window.output_combo->setCurrentIndex(0);

    // Cancelled with a folder remembered: the folder goes, the item still names it.
    driver.expect(reject_dialog());
    window.output_combo->setCurrentIndex(1);
    // Three dialogs in all: one cancelled, one answered with the folder and one cancelled again.
    QCOMPARE(driver.seen().size(), 3);
    QCOMPARE(window.output_combo->currentIndex(), 0);
    QVERIFY(!window.custom_output_path.has_value());
    // The text and the remembered folder part ways here: the item still names a folder that a run
    // will no longer use.
    QCOMPARE(window.output_combo->itemText(1), QStringLiteral("\U0001F4C1 ") + folder_name);
    QVERIFY(!MainWindowProbe::output_folder(window).has_value());
}

void MainWindowTest::reselecting_the_current_custom_item_opens_nothing() {
    TempDir temp;
    ModalDriver driver;
    MainWindow window;
    driver.expect(pick_folder(QString::fromStdString(temp.path().string())));
    window.output_combo->setCurrentIndex(1);
    // The index stays the same, so the combo box emits no change signal. Had a chooser opened
    // after all, the driver would have rejected it and the count below would be 2.
    window.output_combo->setCurrentIndex(1);
    QTest::qWait(20);
    QCOMPARE(driver.seen().size(), 1);
    QVERIFY(window.custom_output_path.has_value());
}

// A root such as "/" has no last path component, so nothing follows the icon and the space, yet
// the folder must still reach a run.
void MainWindowTest::a_root_folder_leaves_the_item_with_the_icon_alone() {
    ModalDriver driver;
    MainWindow window;
    driver.expect(pick_folder(QDir::rootPath()));
    window.output_combo->setCurrentIndex(1);
    QCOMPARE(window.output_combo->itemText(1), QStringLiteral("\U0001F4C1 "));
    // Wrapped in an optional to match the getter's type; the comparison also fails if no folder is
    // set.
    QCOMPARE(MainWindowProbe::output_folder(window), std::optional(display_path(QDir::rootPath())));
}

// Creates the application object and runs the slots of the class. The moc output is included below
// because a Q_OBJECT class defined in a source file needs its generated code in the same
// translation unit.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
