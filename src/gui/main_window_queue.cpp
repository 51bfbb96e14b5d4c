// Editing the queue: adding files, removing rows with their entries, and the button rules.
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <algorithm>

#include "batch/name_text.h"
#include "core/naming/video_extensions.h"
#include "gui/file_queue_widget.h"
#include "gui/main_window.h"

namespace tondoreel {

// Keeps two lists in step: entry i of video_files is row i of file_queue, so adding, removing and
// clearing change both and then recompute the buttons. Files handed over while worker is set wait
// in _held_files and go through take_handed_over_files again once the run has ended.
void MainWindow::_add_files(const QStringList& file_paths) {
    for (const QString& text : file_paths) {
        std::filesystem::path path = display_path(text);
        // Entries appended earlier in this call are searched too, so a path repeated within
        // file_paths is queued once.
        const bool queued =
            std::any_of(video_files.begin(), video_files.end(),
                        [&](const VideoFile& entry) { return same_path(entry.path, path); });
        if (queued) {
            continue;
        }
        VideoFile entry;
        entry.path = std::move(path);
        video_files.push_back(std::move(entry));
        file_queue->append_row(video_files.back());
    }
    _update_buttons();
}

void MainWindow::_remove_selected() {
    std::vector<int> rows;
    for (const QModelIndex& index : file_queue->selectionModel()->selectedIndexes()) {
        rows.push_back(index.row());
    }
    // From the bottom up, so that every lower row number still names its own entry.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    // A repeated row would remove a neighbour as well: with {3, 3}, the second pass would take
    // whatever had slid into row 3.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : rows) {
        // takeItem gives up ownership of the item, so it is deleted here.
        delete file_queue->takeItem(row);
        video_files.erase(video_files.begin() + row);
    }
    _update_buttons();
}

void MainWindow::_clear_queue() {
    file_queue->clear();
    video_files.clear();
    _update_buttons();
}

// At a run's end this must follow _set_running_controls(false), which enables clear_btn even for
// an empty queue.
void MainWindow::_update_buttons() {
    const bool has_pending =
        std::any_of(video_files.begin(), video_files.end(),
                    [](const VideoFile& entry) { return entry.status == FileStatus::PENDING; });
    generate_btn->setEnabled(has_pending);
    clear_btn->setEnabled(!video_files.empty());
}

void MainWindow::take_handed_over_files(const QStringList& file_paths) {
    if (worker != nullptr) {
        _held_files << file_paths;
        _show_held_files();
        return;
    }
    QList<QUrl> urls;
    for (const QString& path : file_paths) {
        urls << QUrl::fromLocalFile(path);
    }
    drop_zone->take_urls(urls);  // the drop rules: videos only, each once
}

// Called at a run's end, once the queue may change again.
void MainWindow::_queue_held_files() {
    // Emptied before the files are passed on, so the label hides and no path is held twice. worker
    // must already be null, or they would be held again.
    const QStringList held = std::exchange(_held_files, {});
    _show_held_files();
    if (!held.isEmpty()) {
        take_handed_over_files(held);
    }
}

void MainWindow::_show_held_files() {
    // Only qualifying paths count: two of three give "2 files", none hides the label.
    int videos = 0;
    for (const QString& path : _held_files) {
        videos += DropZone::qualifies(QUrl::fromLocalFile(path)) ? 1 : 0;
    }
    held_label->setVisible(videos > 0);
    held_label->setText(
        videos == 1
            ? QStringLiteral("1 file handed over is queued when the run ends")
            : QStringLiteral("%1 files handed over are queued when the run ends").arg(videos));
}

void MainWindow::_selection_changed() {
    const bool running = worker != nullptr;
    // The worker's events name entries by index, so removing rows during a run would misdirect
    // them; _delete_pressed relies on this state too.
    remove_btn->setEnabled(!running && !file_queue->selectedItems().isEmpty());
}

}  // namespace tondoreel
