// The queue list: row texts for every state, and editing the queue with the two buttons while
// rows and entries stay paired.
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "batch/name_text.h"
#include "gui/file_queue_widget.h"
#include "gui/main_window.h"
#include "gui_test_support.h"

using namespace tondoreel;
using namespace tondoreel::testing;

// The tests cover row_text and FileQueueWidget on hand-made entries, then the window, where files
// arrive through files_dropped and leave through the remove and clear buttons. A row is tied to
// its entry only by its index, so video_files and the list have to change together. Writing to an
// entry does not touch its row, so tests that set a status also call update_item. The buttons'
// states follow from the entries and the selection, and are checked after files are added, removed
// or selected.
Q_DECLARE_METATYPE(tondoreel::FileStatus)

namespace {

// Builds an entry without any checks, so the tests can also make combinations such as a PENDING
// entry that carries an old error message.
VideoFile entry(const QString& path, FileStatus status, double progress = 0.0,
                const std::string& error_message = {}) {
    VideoFile video_file;
    video_file.path = display_path(path);
    video_file.status = status;
    video_file.progress = progress;
    video_file.error_message = error_message;
    return video_file;
}

QStringList paths_of(const MainWindow& window) {
    QStringList paths;
    for (const VideoFile& video_file : window.video_files) {
        paths << display_text(video_file.path);
    }
    return paths;
}

// Every row must still show its own entry.
void verify_rows_match_entries(const MainWindow& window) {
    // The count comes first because the loop indexes video_files by row, and surplus rows would
    // read past its end. A failed QCOMPARE leaves only this helper: the test is marked as failed,
    // but its remaining lines still run.
    QCOMPARE(window.file_queue->count(), static_cast<int>(window.video_files.size()));
    for (int i = 0; i < window.file_queue->count(); ++i) {
        QCOMPARE(window.file_queue->item(i)->text(), row_text(window.video_files[i]));
    }
}

// Sends the signal the zone would send after a drop, without any drag events. The paths need not
// exist, and the rows are there when the call returns.
void add_files(MainWindow& window, const QStringList& names) {
    QStringList paths;
    for (const QString& name : names) {
        paths << QStringLiteral("/videos/") + name;
    }
    emit window.drop_zone->files_dropped(paths);
}

}  // namespace

// The two slots ending in _data supply the table rows for the slots declared right after them. No
// test leaves anything behind for the next, so their order is free.
class FileQueueTest : public QObject {
    Q_OBJECT

private slots:
    void the_list_selects_many_rows_and_edits_or_drags_none();
    void row_texts_show_state_name_and_detail_data();
    void row_texts_show_state_name_and_detail();
    void a_state_without_an_icon_gets_the_question_mark();
    void file_names_ignore_trailing_separators_data();
    void file_names_ignore_trailing_separators();
    void update_item_rewrites_one_row_and_ignores_missing_rows();
    void remove_selected_takes_rows_with_their_entries();
    void removing_every_entry_disables_all_three_buttons();
    void clear_all_empties_rows_and_entries();
    void remove_selected_follows_the_selection();
    void generate_needs_a_pending_entry();
};

void FileQueueTest::file_names_ignore_trailing_separators_data() {
    // The path is held as bytes because the last row contains 0xE9, which a QString could not
    // carry unchanged. That byte is an accented e in Latin-1 but is not valid UTF-8 when a dot
    // follows it, so it shows as U+FFFD.
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("file") << QByteArray("/v/Movie.mp4") << "Movie.mp4";
    QTest::newRow("relative") << QByteArray("clips/a b.avi") << "a b.avi";
    // std::filesystem gives an empty filename for a path that ends in a separator, so the
    // separators have to be removed before the last component is taken.
    QTest::newRow("folder with a separator") << QByteArray("/v/Trip.mov/") << "Trip.mov";
    QTest::newRow("folder with two separators") << QByteArray("/v/Trip.mov//") << "Trip.mov";
    // With the separators removed nothing is left, and the name is empty.
    QTest::newRow("root") << QByteArray("/") << "";
    // A byte that is not UTF-8 shows as the replacement character and never throws.
    QTest::newRow("Latin-1 name") << QByteArray("/v/caf\xe9.mp4") << "caf\uFFFD.mp4";
}

// Rows, the status line and the output folder item name a path by its last component.
void FileQueueTest::file_names_ignore_trailing_separators() {
    QFETCH(QByteArray, path);
    QFETCH(QString, name);
    QCOMPARE(display_file_name(std::filesystem::path(path.toStdString())), name);
}

void FileQueueTest::the_list_selects_many_rows_and_edits_or_drags_none() {
    MainWindow window;
    FileQueueWidget* list = window.file_queue;
    QCOMPARE(list->minimumHeight(), 120);
    QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Moving a row by dragging would change the list's order but not that of video_files, and each
    // moved row would then stand for the wrong entry.
    QCOMPARE(list->dragDropMode(), QAbstractItemView::NoDragDrop);
    QVERIFY(!list->acceptDrops());
    QVERIFY(!list->dragEnabled());

    add_files(window, {"a.mp4"});
    // The flags are read from a row the window itself added, so they show what append_row and the
    // list settings really produce.
    const Qt::ItemFlags flags = list->item(0)->flags();
    QVERIFY(flags.testFlag(Qt::ItemIsSelectable));
    QVERIFY(!flags.testFlag(Qt::ItemIsEditable));
    QVERIFY(!flags.testFlag(Qt::ItemIsDragEnabled));
}

void FileQueueTest::row_texts_show_state_name_and_detail_data() {
    // QVariant can hold a FileStatus in this column because of the Q_DECLARE_METATYPE above, which
    // has to stand outside any namespace.
    QTest::addColumn<FileStatus>("status");
    QTest::addColumn<double>("progress");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("row");

    const QString processing = QStringLiteral("\U0001F504 Movie.mp4 (");
    QTest::newRow("pending") << FileStatus::PENDING << 0.0 << ""
                             << QStringLiteral("\u23F3 Movie.mp4");
    // The state alone decides which details are shown, so values left over from an earlier run do
    // not appear in a waiting row.
    QTest::newRow("pending hides progress and message")
        << FileStatus::PENDING << 37.0 << "old failure" << QStringLiteral("\u23F3 Movie.mp4");
    QTest::newRow("processing 42.6") << FileStatus::PROCESSING << 42.6 << "" << processing + "43%)";
    // Halves go to the even neighbour: 12.5 gives 12 and 13.5 gives 14, while 0.5 gives 0 and 99.5
    // gives 100. Rounding halves up would show 13 and 1 instead, so this row and the 0.5 row tell
    // the two rules apart.
    QTest::newRow("processing 12.5 to even")
        << FileStatus::PROCESSING << 12.5 << "" << processing + "12%)";
    QTest::newRow("processing 13.5 to even")
        << FileStatus::PROCESSING << 13.5 << "" << processing + "14%)";
    QTest::newRow("processing 0.5 to even")
        << FileStatus::PROCESSING << 0.5 << "" << processing + "0%)";
    QTest::newRow("processing 99.5 to even")
        << FileStatus::PROCESSING << 99.5 << "" << processing + "100%)";
    QTest::newRow("processing 0") << FileStatus::PROCESSING << 0.0 << "" << processing + "0%)";
    QTest::newRow("processing 100")
        << FileStatus::PROCESSING << 100.0 << "" << processing + "100%)";
    QTest::newRow("processing 79.99")
        << FileStatus::PROCESSING << 79.99 << "" << processing + "80%)";
    QTest::newRow("complete shows no percentage")
        << FileStatus::COMPLETE << 100.0 << "" << QStringLiteral("\u2705 Movie.mp4");
    QTest::newRow("error with message")
        << FileStatus::ERROR << 12.0 << "No colors extracted from video"
        << QStringLiteral("\u274C Movie.mp4 - No colors extracted from video");
    // The separator stays even when there is no message, so the row ends in a dash and a space.
    QTest::newRow("error with empty message")
        << FileStatus::ERROR << 0.0 << "" << QStringLiteral("\u274C Movie.mp4 - ");
    QTest::newRow("error with non-ASCII message")
        << FileStatus::ERROR << 0.0 << "Permission refusée"
        << QStringLiteral("\u274C Movie.mp4 - Permission refusée");
    // This icon is two code points, the second being the variation selector that asks for the
    // emoji form. Leaving it out would make the comparison fail even if the rows looked alike.
    QTest::newRow("cancelled") << FileStatus::CANCELLED << 40.0 << ""
                               << QStringLiteral("\u23F9\uFE0F Movie.mp4");
}

void FileQueueTest::row_texts_show_state_name_and_detail() {
    QFETCH(FileStatus, status);
    QFETCH(double, progress);
    QFETCH(QString, error);
    QFETCH(QString, row);

    const VideoFile video_file =
        entry("/videos/a/Movie.mp4", status, progress, error.toStdString());
    QCOMPARE(row_text(video_file), row);

    // The same text must come out of the widget. The row starts as PENDING, so update_item has to
    // replace the whole text, icon included.
    FileQueueWidget list;
    list.append_row(entry("/videos/a/Movie.mp4", FileStatus::PENDING));
    list.update_item(0, video_file);
    QCOMPARE(list.item(0)->text(), row);
}

void FileQueueTest::a_state_without_an_icon_gets_the_question_mark() {
    // The value stands for a state the icon table does not know. It must give a visible fallback
    // and no detail after the name.
    const auto unknown = static_cast<FileStatus>(42);
    QCOMPARE(status_icon(unknown), QStringLiteral("\u2753"));
    QCOMPARE(row_text(entry("/videos/Movie.mp4", unknown)), QStringLiteral("\u2753 Movie.mp4"));
}

void FileQueueTest::update_item_rewrites_one_row_and_ignores_missing_rows() {
    FileQueueWidget list;
    list.append_row(entry("/v/a.mp4", FileStatus::PENDING));
    list.append_row(entry("/v/b.mp4", FileStatus::PENDING));
    list.item(1)->setSelected(true);
    // Made after the row was selected, so that selection is not counted and the count below covers
    // the updates alone.
    QSignalSpy selection(&list, &QListWidget::itemSelectionChanged);

    list.update_item(1, entry("/v/b.mp4", FileStatus::COMPLETE));
    // With two rows the valid indexes are 0 and 1, so 2 is just past the end and -1 just before
    // the start. Both calls must leave the list as it is.
    list.update_item(2, entry("/v/x.mp4", FileStatus::ERROR, 0, "x"));
    list.update_item(-1, entry("/v/x.mp4", FileStatus::ERROR, 0, "x"));

    QCOMPARE(list.count(), 2);
    QCOMPARE(list.item(0)->text(), QStringLiteral("\u23F3 a.mp4"));
    QCOMPARE(list.item(1)->text(), QStringLiteral("\u2705 b.mp4"));
    // The text is changed in place. Replacing the item would lose the selection and send a
    // selection signal, which in the window would disturb the remove button.
    QVERIFY(list.item(1)->isSelected());
    QCOMPARE(selection.count(), 0);
}

void FileQueueTest::remove_selected_takes_rows_with_their_entries() {
    MainWindow window;
    window.show();
    add_files(window, {"0.mp4", "1.mp4", "2.mp4", "3.mp4", "4.mp4"});
    // Give every entry a distinct row, so that a row left with the wrong entry shows.
    window.video_files[2].status = FileStatus::ERROR;
    window.video_files[2].error_message = "broken";
    window.file_queue->update_item(2, window.video_files[2]);
    window.video_files[4].status = FileStatus::COMPLETE;
    window.file_queue->update_item(4, window.video_files[4]);

    // Rows 1 and 3 are apart on purpose. Removing them in ascending order without adjusting the
    // index would go wrong: once 1 is gone, the old row 3 stands at 2, and removing index 3 would
    // take 4.mp4.
    window.file_queue->item(1)->setSelected(true);
    window.file_queue->item(3)->setSelected(true);
    QVERIFY(window.remove_btn->isEnabled());
    QTest::mouseClick(window.remove_btn, Qt::LeftButton);

    QCOMPARE(paths_of(window), QStringList({"/videos/0.mp4", "/videos/2.mp4", "/videos/4.mp4"}));
    verify_rows_match_entries(window);
    // The failed entry was at index 2 and moves up to 1 when 1.mp4 goes, together with its
    // message.
    QCOMPARE(window.file_queue->item(1)->text(), QStringLiteral("\u274C 2.mp4 - broken"));
    QVERIFY(window.file_queue->selectedItems().isEmpty());
    QVERIFY(!window.remove_btn->isEnabled());
    QVERIFY(window.clear_btn->isEnabled());
    QVERIFY(window.generate_btn->isEnabled());  // 0.mp4 is still PENDING
}

void FileQueueTest::removing_every_entry_disables_all_three_buttons() {
    MainWindow window;
    window.show();
    add_files(window, {"a.mp4", "b.mp4", "c.mp4"});
    window.file_queue->selectAll();
    QTest::mouseClick(window.remove_btn, Qt::LeftButton);
    QVERIFY(window.video_files.empty());
    QCOMPARE(window.file_queue->count(), 0);
    QVERIFY(!window.remove_btn->isEnabled());
    QVERIFY(!window.clear_btn->isEnabled());
    QVERIFY(!window.generate_btn->isEnabled());
}

void FileQueueTest::clear_all_empties_rows_and_entries() {
    MainWindow window;
    window.show();
    add_files(window, {"a.mp4", "b.mp4"});
    // A row is selected so that clearing also has to disable the remove button, which was enabled
    // by the selection.
    window.file_queue->item(0)->setSelected(true);
    QTest::mouseClick(window.clear_btn, Qt::LeftButton);
    QVERIFY(window.video_files.empty());
    QCOMPARE(window.file_queue->count(), 0);
    QVERIFY(!window.remove_btn->isEnabled());
    QVERIFY(!window.clear_btn->isEnabled());
    QVERIFY(!window.generate_btn->isEnabled());

    // The queue takes the same files again afterwards.
    add_files(window, {"a.mp4"});
    verify_rows_match_entries(window);
    // The row check above would also pass with no rows and no entries. The enabled button is what
    // proves that a.mp4 was queued again and not taken for a duplicate of the cleared one.
    QVERIFY(window.generate_btn->isEnabled());
}

void FileQueueTest::remove_selected_follows_the_selection() {
    MainWindow window;
    window.show();
    add_files(window, {"a.mp4", "b.mp4"});
    QVERIFY(!window.remove_btn->isEnabled());
    // An item view takes mouse events on its viewport, and visualItemRect gives coordinates in
    // that viewport, so the click has to go there and not to the list itself.
    QTest::mouseClick(window.file_queue->viewport(), Qt::LeftButton, {},
                      window.file_queue->visualItemRect(window.file_queue->item(1)).center());
    QVERIFY(window.file_queue->item(1)->isSelected());
    QVERIFY(window.remove_btn->isEnabled());
    window.file_queue->clearSelection();
    QVERIFY(!window.remove_btn->isEnabled());

    // Nothing selected: the button is disabled, and a click on it would remove nothing.
    QTest::mouseClick(window.remove_btn, Qt::LeftButton);
    QCOMPARE(static_cast<int>(window.video_files.size()), 2);
}

void FileQueueTest::generate_needs_a_pending_entry() {
    MainWindow window;
    add_files(window, {"a.mp4", "b.mp4", "c.mp4", "d.mp4"});
    const FileStatus settled[] = {FileStatus::COMPLETE, FileStatus::ERROR, FileStatus::CANCELLED};
    for (int i = 0; i < 3; ++i) {
        // Setting the status in the entry does not update the buttons, so the generate button is
        // checked only after the removal below has made the window work out their states again.
        window.video_files[i].status = settled[i];
        window.file_queue->update_item(i, window.video_files[i]);
    }
    // Removing the one PENDING entry re-applies the rules to the settled rest.
    window.file_queue->item(3)->setSelected(true);
    QTest::mouseClick(window.remove_btn, Qt::LeftButton);
    QCOMPARE(static_cast<int>(window.video_files.size()), 3);
    // Three entries remain, but none is PENDING, so there is nothing to generate. The clear button
    // needs only a queue that is not empty.
    QVERIFY(!window.generate_btn->isEnabled());
    QVERIFY(window.clear_btn->isEnabled());

    add_files(window, {"e.mp4"});
    // One PENDING entry among settled ones is enough to enable the button again.
    QVERIFY(window.generate_btn->isEnabled());
    verify_rows_match_entries(window);
}

QTEST_MAIN(FileQueueTest)
#include "file_queue_test.moc"
