// Runs from Generate to the summary: the entries' states, the controls, cancelling, the
// progress bar, the completion dialog and closing the window during a run. The videos are
// real, short and generated here; the smallest resolution keeps the palettes quick.
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include "batch/name_text.h"
#include "batch/processing_worker.h"
#include "gui/file_queue_widget.h"
#include "gui/main_window.h"
#include "gui/reveal.h"
#include "gui_test_support.h"
#include "test_video.h"

using namespace tondoreel;
using namespace tondoreel::testing;

// Drives a real window through its runs and checks what the user would see: row texts, status
// line, progress bar, buttons, dialogs and the palettes on disk. Apart from the check of the
// reveal commands, each test builds its own fixture, feeds paths in through the drop zone's
// signal, presses Generate and waits until the window is idle again. To look at a run halfway, a
// test holds the worker thread with a gate, which must be released or leave its scope before the
// test waits for idle. The answer to a dialog must be queued with the driver before the step that
// opens the dialog.
Q_DECLARE_METATYPE(tondoreel::DesktopSystem)

namespace {

const QString SUCCESS_COLOUR = QStringLiteral("#44aa44");
// One failed entry is enough for this colour, even when palettes were made as well: 1 error with 2
// palettes still shows it.
const QString ERRORS_COLOUR = QStringLiteral("#aa8844");
const QString COULD_NOT_OPEN = QStringLiteral("Could not open video file");

// A folder of test videos, and a window set to the smallest palettes.
class RunFixture {
public:
    RunFixture() {
        // The first resolution gives palettes of 2000 x 2000, the size that the settings test
        // relies on.
        window.resolution_combo->setCurrentIndex(0);
        // Qt reports a child widget as visible only while its window is shown, so without this the
        // visibility checks on buttons and progress bar would see false throughout.
        window.show();
    }

    QString video(const QString& name, RgbColor color = {200, 40, 40}) {
        const std::filesystem::path path = temp / name.toStdString();
        write_flat_video(path, color, 24);
        return display_text(path);
    }
    // Gives the path that video() would write to, but creates nothing. The entry fails to open
    // until a test writes the file itself, as happens with "late.avi".
    QString missing(const QString& name) const { return display_text(temp / name.toStdString()); }
    // Builds the expected path next to the video: stem "a" gives "a_palette_vibrant.png". The
    // default profile is the one the window uses while a test leaves the profile combo alone.
    QString palette(const QString& stem, const QString& profile = "vibrant") const {
        return display_text(temp / (stem + "_palette_" + profile + ".png").toStdString());
    }

    // Emits the signal directly and so passes by the widget's own drop handling and its enabled
    // state. Where those matter, a test uses drag_and_drop or a mouse click instead.
    void add(const QStringList& paths) { emit window.drop_zone->files_dropped(paths); }

    // Presses Generate and waits until the end of the run has been handled, dialogs included.
    bool run() {
        // Qt ignores click() on a disabled button but not on a hidden one, so both are checked.
        // Returning false fails the caller's QVERIFY at once instead of waiting for a run that
        // never began.
        if (!window.generate_btn->isVisible() || !window.generate_btn->isEnabled()) {
            return false;
        }
        window.generate_btn->click();
        return wait_for_idle(window);
    }

    QList<FileStatus> statuses() const {
        QList<FileStatus> result;
        for (const VideoFile& entry : window.video_files) {
            result << entry.status;
        }
        return result;
    }
    QColor status_colour() const {
        return window.status_label->palette().color(QPalette::WindowText);
    }

    // Members are destroyed in reverse order, so the window goes first, then the driver, and the
    // folder last. Keep this order: the window works on files in the folder and opens dialogs that
    // the driver answers.
    TempDir temp;
    ModalDriver driver;
    MainWindow window;
};

void verify_rows_match_entries(const MainWindow& window) {
    // The counts are compared first because QCOMPARE leaves the function on failure, which keeps
    // the index into video_files below within range.
    QCOMPARE(window.file_queue->count(), static_cast<int>(window.video_files.size()));
    for (int i = 0; i < window.file_queue->count(); ++i) {
        QCOMPARE(window.file_queue->item(i)->text(), row_text(window.video_files[i]));
    }
}

// A failed check marks the running test as failed but returns only from this helper; the caller
// carries on with its next line.
void verify_running_controls(const MainWindow& window) {
    QVERIFY(window.worker != nullptr);
    QVERIFY(!window.generate_btn->isVisible());
    QVERIFY(window.cancel_btn->isVisible());
    QVERIFY(window.cancel_btn->isEnabled());
    QVERIFY(window.progress_bar->isVisible());
    QVERIFY(!window.drop_zone->isEnabled());
    QVERIFY(!window.clear_btn->isEnabled());
    QVERIFY(!window.remove_btn->isEnabled());
    // The settings stay usable during a run, unlike the queue controls above, because the run
    // works with the values read when it started.
    for (QWidget* setting :
         {static_cast<QWidget*>(window.resolution_combo),
          static_cast<QWidget*>(window.profile_combo), static_cast<QWidget*>(window.output_combo),
          static_cast<QWidget*>(window.transparent_check),
          static_cast<QWidget*>(window.cpu_slider)}) {
        QVERIFY(setting->isEnabled());
    }
}

// Says nothing about whether Generate is enabled, since that depends on the entries left in the
// queue; callers check it themselves.
void verify_idle_controls(const MainWindow& window) {
    QVERIFY(window.worker == nullptr);
    QVERIFY(window.generate_btn->isVisible());
    QVERIFY(!window.cancel_btn->isVisible());
    QVERIFY(!window.progress_bar->isVisible());
    QVERIFY(window.drop_zone->isEnabled());
    QCOMPARE(window.clear_btn->isEnabled(), !window.video_files.empty());
    // Holds after a run even when rows are still selected: the button comes back only with the
    // next change of the selection.
    QVERIFY(!window.remove_btn->isEnabled());
}

// The completion dialog as the window must show it.
void verify_completion_dialog(const SeenDialog& dialog, const MainWindow& window, int completed,
                              const QString& informative_text) {
    QCOMPARE(dialog.class_name, QStringLiteral("QMessageBox"));
    QCOMPARE(dialog.parent, &window);
    QCOMPARE(dialog.icon, static_cast<int>(QMessageBox::Information));
    QCOMPARE(dialog.title, QStringLiteral("Processing Complete"));
    QCOMPARE(dialog.text,
             QStringLiteral("Successfully generated %1 timeline palette(s)!").arg(completed));
    QCOMPARE(dialog.informative_text, informative_text);
    // With exactly two buttons, 1 - reveal is the index of the other one (0 gives 1, 1 gives 0).
    // The checks therefore hold whichever order the platform's style puts the buttons in.
    QCOMPARE(dialog.button_texts.size(), 2);
    const int reveal = dialog.button_texts.indexOf(QStringLiteral("Show in Explorer"));
    QVERIFY(reveal >= 0);
    QCOMPARE(dialog.button_roles[reveal], static_cast<int>(QMessageBox::ActionRole));
    QCOMPARE(dialog.button_roles[1 - reveal], static_cast<int>(QMessageBox::AcceptRole));
    QCOMPARE(dialog.button_texts[1 - reveal], QStringLiteral("OK"));
}

// Expected when the run wrote several palettes or none at all. A run that wrote exactly one shows
// "Saved to:" and its path instead.
const QString CLICK_TEXT = QStringLiteral("Click 'Show in Explorer' to open the output location.");

}  // namespace

class RunControlTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest ties this function to the test by the "_data" suffix: it fills the table first, then
    // the test runs once for each row. Renaming one means renaming the other.
    void reveal_commands_by_system_data();
    void reveal_commands_by_system();
    void a_run_uses_the_settings_read_when_it_starts();
    void cancel_during_the_second_of_three_files();
    void cancel_while_a_palette_is_written_lets_it_complete();
    void cancel_during_the_last_pending_file();
    void every_file_failing_shows_no_dialog();
    void earlier_palettes_count_in_the_summary_and_the_progress_bar();
    void closing_while_idle_asks_nothing();
    void closing_while_running_and_answering_no_keeps_the_run();
    void closing_while_running_and_answering_yes_waits_for_the_worker();
};

void RunControlTest::reveal_commands_by_system_data() {
    // A column of this type, and the QFETCH that reads it, need the type known to Qt's meta-type
    // system, hence the Q_DECLARE_METATYPE at the top.
    QTest::addColumn<DesktopSystem>("system");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    const QString path = QStringLiteral("/Users/me/My Movies/a b_palette_vibrant.png");
    QTest::newRow("macOS") << DesktopSystem::MACOS << "Show in Finder"
                           << "open" << QStringList{"-R", path};
    QTest::newRow("Windows") << DesktopSystem::WINDOWS << "Show in Explorer"
                             << "explorer" << QStringList{"/select,", path};
    // An empty program stands for "no command": on such a system the button has a label, but
    // reveal_command returns no value.
    QTest::newRow("other") << DesktopSystem::OTHER << "Show in Explorer"
                           << "" << QStringList{};
}

void RunControlTest::reveal_commands_by_system() {
    QFETCH(DesktopSystem, system);
    QFETCH(QString, label);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    // Must be the same literal as in the data function, whose rows contain it among the expected
    // arguments.
    const QString path = QStringLiteral("/Users/me/My Movies/a b_palette_vibrant.png");

    QCOMPARE(reveal_button_label(system), label);
    const auto command = reveal_command(system, path);
    QCOMPARE(command.has_value(), !program.isEmpty());
    if (command) {
        // Each argument stays whole, blanks included: nothing goes through a shell.
        QCOMPARE(command->program, program);
        QCOMPARE(command->arguments, arguments);
    }
}

void RunControlTest::a_run_uses_the_settings_read_when_it_starts() {
    RunFixture f;
    const QString out = display_text(f.temp / "out");
    QVERIFY(std::filesystem::create_directory(f.temp / "out"));
    f.add({f.video("a.avi")});

    f.window.profile_combo->setCurrentText("Mode");
    f.window.transparent_check->setChecked(true);
    f.window.cpu_slider->setValue(100);
    // Choosing output entry 1 opens the folder dialog from within setCurrentIndex, so the answer
    // has to be queued before that call.
    f.driver.expect(pick_folder(out));
    f.window.output_combo->setCurrentIndex(1);

    WorkerGate gate(f.window, WorkerGate::At::FILE_PROGRESS, 0);
    // Answers the completion dialog at the end of the run. It is queued before Generate, so it is
    // in place whenever the dialog opens.
    f.driver.expect(click_standard_button(QMessageBox::Ok));
    f.window.generate_btn->click();
    QVERIFY(gate.wait_until_held());
    verify_running_controls(f.window);

    // Changes during the run apply to later runs only.
    f.window.resolution_combo->setCurrentIndex(1);
    f.window.profile_combo->setCurrentText("Average");
    f.window.transparent_check->setChecked(false);
    f.window.output_combo->setCurrentIndex(0);
    gate.release();
    QVERIFY(wait_for_idle(f.window));

    const QString written = out + "/a_palette_mode.png";
    // The file's name and folder show that both the profile and the output folder are those set
    // before Generate, not the later "Average" and output entry 0.
    QCOMPARE(f.window.output_paths, QStringList{written});
    const QImage palette(written);
    QCOMPARE(palette.size(), QSize(2000, 2000));
    QVERIFY(palette.hasAlphaChannel());
    // Neither file may lie beside the video: the first would mean the output setting was read
    // late, the second that the profile was read late as well.
    QVERIFY(!QFile::exists(f.palette("a", "mode")));
    QVERIFY(!QFile::exists(f.palette("a", "average")));
}

void RunControlTest::cancel_during_the_second_of_three_files() {
    RunFixture f;
    const QStringList videos = {f.video("a.avi"), f.video("b.avi"), f.video("c.avi")};
    f.add(videos);
    // A selected row would normally allow removal, so the check of the running controls also
    // proves that starting a run switches Remove Selected off.
    f.window.file_queue->item(0)->setSelected(true);

    {
        // Entries are counted from 0, so this holds the worker inside "b.avi", with "a.avi"
        // finished and "c.avi" not begun.
        WorkerGate gate(f.window, WorkerGate::At::FILE_PROGRESS, 1);
        f.driver.expect(click_standard_button(QMessageBox::Ok));
        QSignalSpy created(&f.window, &MainWindow::worker_created);
        f.window.generate_btn->click();
        // Checked without letting the event loop run in between: the worker is created within the
        // click itself.
        QCOMPARE(created.count(), 1);
        QVERIFY(gate.wait_until_held());
        // The gate tells where the worker thread stands, not what the window has handled; its
        // signals may still be on their way, so the status is polled.
        QTRY_COMPARE(f.window.video_files[1].status, FileStatus::PROCESSING);
        QCOMPARE(f.statuses(),
                 QList({FileStatus::COMPLETE, FileStatus::PROCESSING, FileStatus::PENDING}));
        QCOMPARE(f.window.status_label->text(), QStringLiteral("Processing: b.avi"));
        QCOMPARE(f.window.progress_bar->maximum(), 3);
        // The value counts finished entries: 1 of 3, the entry being processed not included.
        QCOMPARE(f.window.progress_bar->value(), 1);
        verify_running_controls(f.window);
        verify_rows_match_entries(f.window);

        // The queue is frozen: selecting rows enables nothing, drops add nothing.
        f.window.file_queue->item(2)->setSelected(true);
        QVERIFY(!f.window.remove_btn->isEnabled());
        QVERIFY(!drag_and_drop(f.window.drop_zone, {local(f.missing("d.avi"))}));
        QTest::mouseClick(f.window.drop_zone, Qt::LeftButton);  // opens no dialog
        QCOMPARE(static_cast<int>(f.window.video_files.size()), 3);
        QVERIFY(f.driver.seen().isEmpty());

        QTest::mouseClick(f.window.cancel_btn, Qt::LeftButton);
        QCOMPARE(f.window.status_label->text(), QStringLiteral("Cancelling..."));
        QVERIFY(f.window.cancel_btn->isVisible());
        QVERIFY(f.window.cancel_btn->isEnabled());
        QTest::mouseClick(f.window.cancel_btn, Qt::LeftButton);  // again: the same again
        QCOMPARE(f.window.status_label->text(), QStringLiteral("Cancelling..."));
    }
    QVERIFY(wait_for_idle(f.window));

    QCOMPARE(f.statuses(),
             QList({FileStatus::COMPLETE, FileStatus::CANCELLED, FileStatus::PENDING}));
    verify_rows_match_entries(f.window);
    QCOMPARE(f.window.file_queue->item(1)->text(), QStringLiteral("\u23F9\uFE0F b.avi"));
    // A cancelled entry is no error, so the summary keeps its success wording and colour and
    // counts only the one finished palette.
    QCOMPARE(f.window.status_label->text(),
             QStringLiteral("\u2705 Completed! 1 palette(s) generated."));
    QCOMPARE(f.status_colour(), QColor(SUCCESS_COLOUR));
    QCOMPARE(f.window.output_paths, QStringList{f.palette("a")});
    QVERIFY(QFile::exists(f.palette("a")));
    QVERIFY(!QFile::exists(f.palette("b")));
    QCOMPARE(f.driver.seen().size(), 1);
    verify_completion_dialog(f.driver.seen()[0], f.window, 1, "Saved to:\n" + f.palette("a"));

    verify_idle_controls(f.window);
    QVERIFY(f.window.generate_btn->isEnabled());
    // Rows selected through the run enable Remove Selected only at the next change.
    QVERIFY(!f.window.file_queue->selectedItems().isEmpty());
    f.window.file_queue->item(1)->setSelected(true);
    QVERIFY(f.window.remove_btn->isEnabled());
    f.window.file_queue->clearSelection();

    // The next run takes the cancelled and the waiting file, and speaks of itself alone.
    f.driver.expect(click_standard_button(QMessageBox::Ok));
    QVERIFY(f.run());
    QCOMPARE(f.statuses(),
             QList({FileStatus::COMPLETE, FileStatus::COMPLETE, FileStatus::COMPLETE}));
    // The paths are those of this run alone, while the summary and the dialog count every COMPLETE
    // entry in the queue: 1 from before and 2 new ones make 3.
    QCOMPARE(f.window.output_paths, QStringList({f.palette("b"), f.palette("c")}));
    QCOMPARE(f.window.status_label->text(),
             QStringLiteral("\u2705 Completed! 3 palette(s) generated."));
    QCOMPARE(f.driver.seen().size(), 2);
    verify_completion_dialog(f.driver.seen()[1], f.window, 3, CLICK_TEXT);
    QVERIFY(!f.window.generate_btn->isEnabled());
}

void RunControlTest::cancel_while_a_palette_is_written_lets_it_complete() {
    RunFixture f;
    f.add({f.video("a.avi"), f.video("b.avi")});
    {
        // A cancel this late no longer stops "a.avi", which is still saved and ends COMPLETE. It
        // does stop the run before "b.avi", which stays PENDING and keeps Generate enabled.
        WorkerGate gate(f.window, WorkerGate::At::FILE_PROGRESS, 0,
                        95.0);  // rendered, not yet saved
        f.driver.expect(click_standard_button(QMessageBox::Ok));
        f.window.generate_btn->click();
        QVERIFY(gate.wait_until_held());
        QTest::mouseClick(f.window.cancel_btn, Qt::LeftButton);
    }
    QVERIFY(wait_for_idle(f.window));
    QCOMPARE(f.statuses(), QList({FileStatus::COMPLETE, FileStatus::PENDING}));
    QVERIFY(QFile::exists(f.palette("a")));
    QCOMPARE(f.window.status_label->text(),
             QStringLiteral("\u2705 Completed! 1 palette(s) generated."));
    QCOMPARE(f.driver.seen().size(), 1);
    verify_completion_dialog(f.driver.seen()[0], f.window, 1, "Saved to:\n" + f.palette("a"));
    QVERIFY(f.window.generate_btn->isEnabled());
}

void RunControlTest::cancel_during_the_last_pending_file() {
    RunFixture f;
    f.add({f.video("a.avi")});
    // Becomes null by itself when the worker is deleted, so the test can watch for the deletion
    // without owning the object.
    QPointer<ProcessingWorker> worker;
    connect(&f.window, &MainWindow::worker_created,
            [&](ProcessingWorker* created) { worker = created; });
    {
        WorkerGate gate(f.window, WorkerGate::At::FILE_PROGRESS, 0);
        f.window.generate_btn->click();
        QVERIFY(gate.wait_until_held());
        QTest::mouseClick(f.window.cancel_btn, Qt::LeftButton);
    }
    QVERIFY(wait_for_idle(f.window));
    QCOMPARE(f.statuses(), QList({FileStatus::CANCELLED}));
    QCOMPARE(f.window.status_label->text(),
             QStringLiteral("\u2705 Completed! 0 palette(s) generated."));
    QVERIFY(f.driver.seen().isEmpty());  // nothing completed: no dialog
    // Only a PENDING entry enables Generate. CANCELLED and ERROR entries are taken along by the
    // next run but cannot start one by themselves.
    QVERIFY(!f.window.generate_btn->isEnabled());
    QVERIFY(f.window.clear_btn->isEnabled());
    QVERIFY(!QFile::exists(f.palette("a")));
    // The released worker goes once its thread has ended.
    QTRY_VERIFY(worker.isNull());

    // A new file enables Generate, and the next run takes the cancelled one too.
    f.add({f.missing("new.avi")});
    QVERIFY(f.window.generate_btn->isEnabled());
    f.driver.expect(click_button("Show in Explorer"));  // reveals nothing on this system
    QVERIFY(f.run());
    QCOMPARE(f.statuses(), QList({FileStatus::COMPLETE, FileStatus::ERROR}));
    QCOMPARE(f.window.file_queue->item(1)->text(),
             QStringLiteral("\u274C new.avi - ") + COULD_NOT_OPEN);
    QCOMPARE(f.window.status_label->text(),
             QStringLiteral("\u26A0\uFE0F Completed with 1 error(s). 1 palette(s) generated."));
    QCOMPARE(f.status_colour(), QColor(ERRORS_COLOUR));
    verify_completion_dialog(f.driver.seen()[0], f.window, 1, "Saved to:\n" + f.palette("a"));
}

void RunControlTest::every_file_failing_shows_no_dialog() {
    RunFixture f;
    const QString late = f.missing("late.avi");
    f.add({f.missing("x.avi"), late, f.missing("y.mp4")});
    // No answer is queued, because a queue without a single COMPLETE entry ends without a dialog.
    QVERIFY(f.run());

    QCOMPARE(f.statuses(), QList({FileStatus::ERROR, FileStatus::ERROR, FileStatus::ERROR}));
    verify_rows_match_entries(f.window);
    QCOMPARE(f.window.file_queue->item(2)->text(),
             QStringLiteral("\u274C y.mp4 - ") + COULD_NOT_OPEN);
    QCOMPARE(f.window.status_label->text(),
             QStringLiteral("\u26A0\uFE0F Completed with 3 error(s). 0 palette(s) generated."));
    QCOMPARE(f.status_colour(), QColor(ERRORS_COLOUR));
    QVERIFY(f.driver.seen().isEmpty());
    QVERIFY(f.window.output_paths.isEmpty());
    verify_idle_controls(f.window);
    QVERIFY(!f.window.generate_btn->isEnabled());
    QVERIFY(f.window.clear_btn->isEnabled());

    // The failed files are retried with the next new one: one of them has turned up meanwhile.
    write_flat_video(display_path(late), RgbColor{40, 40, 200}, 24);
    // Writing the missing file does not enable Generate by itself; it takes a new PENDING entry,
    // even one that will fail.
    f.add({f.missing("z.avi")});
    QVERIFY(f.window.generate_btn->isEnabled());
    {
        // The "Processing: " lines keep the colour of the last summary.
        WorkerGate gate(f.window, WorkerGate::At::FILE_STARTED, 1);
        f.driver.expect(click_standard_button(QMessageBox::Ok));
        f.window.generate_btn->click();
        // Generate leaves the status line alone: it changes with the first file only.
        QCOMPARE(f.window.status_label->text(),
                 QStringLiteral("\u26A0\uFE0F Completed with 3 error(s). 0 palette(s) generated."));
        QVERIFY(gate.wait_until_held());
        QTRY_COMPARE(f.window.status_label->text(), QStringLiteral("Processing: late.avi"));
        QCOMPARE(f.status_colour(), QColor(ERRORS_COLOUR));
        QCOMPARE(f.window.progress_bar->value(), 1);  // x.avi failed again already
        // The old error text has gone from this row although the worker has only reached row 1:
        // failed entries are reset at the start of the run, not when their turn comes.
        QCOMPARE(f.window.file_queue->item(2)->text(), QStringLiteral("\u23F3 y.mp4"));
    }
    QVERIFY(wait_for_idle(f.window));
    QCOMPARE(f.statuses(), QList({FileStatus::ERROR, FileStatus::COMPLETE, FileStatus::ERROR,
                                  FileStatus::ERROR}));
    QCOMPARE(f.window.status_label->text(),
             QStringLiteral("\u26A0\uFE0F Completed with 3 error(s). 1 palette(s) generated."));
    QCOMPARE(f.driver.seen().size(), 1);
}

void RunControlTest::earlier_palettes_count_in_the_summary_and_the_progress_bar() {
    RunFixture f;
    f.add({f.video("a.avi"), f.video("b.avi")});
    f.driver.expect(click_button("Show in Explorer"));
    QVERIFY(f.run());
    QCOMPARE(f.window.output_paths, QStringList({f.palette("a"), f.palette("b")}));
    verify_completion_dialog(f.driver.seen()[0], f.window, 2, CLICK_TEXT);
    QCOMPARE(f.window.status_label->text(),
             QStringLiteral("\u2705 Completed! 2 palette(s) generated."));
    QVERIFY(!f.window.generate_btn->isEnabled());

    // Two palettes from before and one new file that fails.
    f.add({f.missing("bad.avi")});
    f.driver.expect(click_button("Show in Explorer"));  // this run wrote nothing to reveal
    QVERIFY(f.run());
    // The dialog still appears although this run made nothing, because it depends on the COMPLETE
    // entries of the whole queue, here the two from the first run.
    QCOMPARE(f.statuses(), QList({FileStatus::COMPLETE, FileStatus::COMPLETE, FileStatus::ERROR}));
    QVERIFY(f.window.output_paths.isEmpty());
    QCOMPARE(f.window.status_label->text(),
             QStringLiteral("\u26A0\uFE0F Completed with 1 error(s). 2 palette(s) generated."));
    QCOMPARE(f.status_colour(), QColor(ERRORS_COLOUR));
    QCOMPARE(f.driver.seen().size(), 2);
    verify_completion_dialog(f.driver.seen()[1], f.window, 2, CLICK_TEXT);

    // Five entries, two COMPLETE: the bar counts over the whole queue.
    f.add({f.missing("c.avi"), f.missing("d.avi")});
    QSignalSpy values(f.window.progress_bar, &QProgressBar::valueChanged);
    QList<int> maxima;
    // Reads the maximum at the moment the worker is created, so it must already be set by then. A
    // single recorded value also shows that one run creates one worker.
    connect(&f.window, &MainWindow::worker_created,
            [&] { maxima << f.window.progress_bar->maximum(); });
    f.driver.expect(click_standard_button(QMessageBox::Ok));
    QVERIFY(f.run());
    QCOMPARE(maxima, QList<int>{5});
    QList<int> seen_values;
    for (const QList<QVariant>& value : values) {
        seen_values << value[0].toInt();
    }
    // The bar is reset to 0. The first entry to finish then brings it to 3, that is the 2 palettes
    // from before plus 1, and the next two to 4 and 5. Failed entries advance it just like
    // finished ones.
    QCOMPARE(seen_values, QList<int>({0, 3, 4, 5}));
    QCOMPARE(f.window.status_label->text(),
             QStringLiteral("\u26A0\uFE0F Completed with 3 error(s). 2 palette(s) generated."));
    verify_rows_match_entries(f.window);
}

void RunControlTest::closing_while_idle_asks_nothing() {
    RunFixture f;
    // A waiting entry alone does not count as work in progress, so the close needs no
    // confirmation.
    f.add({f.missing("a.avi")});
    QVERIFY(f.window.close());
    QVERIFY(!f.window.isVisible());
    QVERIFY(f.driver.seen().isEmpty());
}

void RunControlTest::closing_while_running_and_answering_no_keeps_the_run() {
    RunFixture f;
    f.add({f.video("a.avi")});
    {
        WorkerGate gate(f.window, WorkerGate::At::FILE_PROGRESS, 0);
        f.window.generate_btn->click();
        QVERIFY(gate.wait_until_held());

        // Queued first because close() returns only after the question has been answered;
        // answering No makes it return false.
        f.driver.expect(click_standard_button(QMessageBox::No));
        QVERIFY(!f.window.close());
        QCOMPARE(f.driver.seen().size(), 1);
        const SeenDialog& question = f.driver.seen()[0];
        QCOMPARE(question.parent, &f.window);
        QCOMPARE(question.icon, static_cast<int>(QMessageBox::Question));
        QCOMPARE(question.title, QStringLiteral("Processing in Progress"));
        QCOMPARE(question.text,
                 QStringLiteral("Processing is still in progress. Are you sure you want to quit?"));
        QCOMPARE(question.button_texts.size(), 2);
        QVERIFY(question.button_texts.contains("Yes"));
        QVERIFY(question.button_texts.contains("No"));

        QVERIFY(f.window.isVisible());
        QVERIFY(f.window.worker != nullptr);
        QVERIFY(f.window.worker->isRunning());
        // Queued while the gate still holds the worker, so the completion dialog cannot open
        // before its answer is ready.
        f.driver.expect(click_standard_button(QMessageBox::Ok));
    }
    QVERIFY(wait_for_idle(f.window));
    QCOMPARE(f.statuses(), QList({FileStatus::COMPLETE}));
    QCOMPARE(f.driver.seen().size(), 2);
    QCOMPARE(f.driver.seen()[1].title, QStringLiteral("Processing Complete"));
}

void RunControlTest::closing_while_running_and_answering_yes_waits_for_the_worker() {
    RunFixture f;
    f.add({f.video("a.avi"), f.video("b.avi")});
    WorkerGate gate(f.window, WorkerGate::At::FILE_PROGRESS, 0);
    f.window.generate_btn->click();
    QVERIFY(gate.wait_until_held());
    // Copied before the close, which sets the window's own pointer to null; the checks below need
    // the worker itself.
    QPointer<ProcessingWorker> worker = f.window.worker;

    f.driver.expect([&gate](QWidget* dialog) {
        gate.release();  // the worker goes on only now; the close must wait for it
        click_standard_button(QMessageBox::Yes)(dialog);
    });
    QVERIFY(f.window.close());
    QVERIFY(!f.window.isVisible());
    // Comes before the next line because that one dereferences the pointer. Together they show
    // that close() returned only after the thread had finished.
    QVERIFY(!worker.isNull());  // deleted only later, by the event loop
    QVERIFY(worker->isFinished());
    QVERIFY(f.window.worker == nullptr);

    // Events the worker sent before it ended change nothing now; no dialog follows the close.
    QTRY_VERIFY(worker.isNull());
    // Gives late events and any dialog time to turn up, so that the count below proves that none
    // did.
    QTest::qWait(50);
    QCOMPARE(f.driver.seen().size(), 1);
    // Only "b.avi" is checked: the worker is already running on when Yes is clicked, so how far it
    // gets with "a.avi" is a matter of timing.
    QVERIFY(f.statuses()[1] != FileStatus::COMPLETE);
}

QTEST_MAIN(RunControlTest)
#include "run_control_test.moc"
