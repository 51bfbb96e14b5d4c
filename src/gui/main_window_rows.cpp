// The rows beyond their text: a finished entry's palette as a disc, opened with a double click
// or Enter, a context menu (open, show in folder, copy the path, queue again), and why a
// failed entry failed on hovering it.
#include <QFileInfo>
#include <QListWidgetItem>
#include <QMenu>
#include <QMessageBox>
#include <QUrl>
#include <algorithm>

#include "batch/name_text.h"
#include "batch/processing_worker.h"
#include "gui/file_queue_widget.h"
#include "gui/main_window.h"
#include "gui/row_menu.h"

namespace tondoreel {

namespace {

QString profile_text(ProfileType type) {
    const std::string_view name = display_name(type);
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

bool finished(FileStatus status) {
    return status == FileStatus::COMPLETE || status == FileStatus::ERROR ||
           status == FileStatus::CANCELLED;
}

}  // namespace

void MainWindow::_connect_row_signals() {
    connect(file_queue, &QListWidget::itemActivated, this, &MainWindow::_row_activated);
    connect(file_queue, &QWidget::customContextMenuRequested, this,
            &MainWindow::_row_menu_requested);
}

// Called for an entry of the running run, right after its closing event.
void MainWindow::_show_entry_result(int index, const EntryResult& result) {
    if (result.completed) {
        // The path the worker wrote, as `file_completed` carried it.
        const RunEntry& entry = worker->plan().entries[index];
        file_queue->show_palette(index, result.colors, display_text(entry.output),
                                 profile_text(entry.profile));
        return;
    }
    // The row's text keeps the message alone; what the system said of it is added here, in
    // the words of the command line's failure line.
    if (!result.reason.isEmpty()) {
        file_queue->set_row_warning(
            index, result.message + QStringLiteral(" (") + result.reason + QStringLiteral(")"));
    }
}

void MainWindow::_row_activated(QListWidgetItem* item) {
    const int row = file_queue->row(item);
    if (!file_queue->palette_path(row).isEmpty()) {
        _open_palette(row);
    }
}

void MainWindow::_row_menu_requested(const QPoint& position) {
    const QListWidgetItem* item = file_queue->itemAt(position);
    if (item == nullptr) {
        return;
    }
    QMenu* menu = _make_row_menu(file_queue->row(item));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(file_queue->viewport()->mapToGlobal(position));
}

QMenu* MainWindow::_make_row_menu(int row) {
    const RowMenuChoices choices{.has_palette = !file_queue->palette_path(row).isEmpty(),
                                 .can_queue_again = !_rows_to_queue_again(row).empty()};
    return make_row_menu(file_queue, choices, [this, row](RowAction action) {
        // The queue may have changed while the menu was open; the row is looked at again.
        if (row >= file_queue->count()) {
            return;
        }
        switch (action) {
            case RowAction::OPEN_PALETTE:
                _open_palette(row);
                break;
            case RowAction::SHOW_IN_FOLDER:
                _show_palette_in_folder(row);
                break;
            case RowAction::COPY_PATH:
                _copy_palette_path(row);
                break;
            case RowAction::QUEUE_AGAIN:
                _queue_again(_rows_to_queue_again(row));
                break;
        }
    });
}

void MainWindow::_open_palette(int row) {
    const QString path = file_queue->palette_path(row);
    if (path.isEmpty() || !_palette_still_there(path)) {
        return;
    }
    if (!desktop.open_url(QUrl::fromLocalFile(path))) {
        QMessageBox::warning(this, QStringLiteral("Palette Not Opened"),
                             QStringLiteral("No program could be started to show %1.").arg(path));
    }
}

void MainWindow::_show_palette_in_folder(int row) {
    const QString path = file_queue->palette_path(row);
    if (!path.isEmpty() && _palette_still_there(path)) {
        desktop.show_in_folder(path);
    }
}

void MainWindow::_copy_palette_path(int row) {
    const QString path = file_queue->palette_path(row);
    if (!path.isEmpty()) {
        desktop.copy_text(path);
    }
}

// A palette moved or deleted since it was made: better said than a viewer's own error.
bool MainWindow::_palette_still_there(const QString& path) {
    if (QFileInfo(path).isFile()) {
        return true;
    }
    QMessageBox::warning(this, QStringLiteral("Palette Not Found"),
                         QStringLiteral("The palette %1 is no longer there.").arg(path));
    return false;
}

// The row asked about, or, when it is among the selected rows, every selected one; of them
// the entries a run has finished with. None while a run lasts: its queue is frozen.
std::vector<int> MainWindow::_rows_to_queue_again(int row) const {
    std::vector<int> rows;
    if (worker != nullptr || row < 0 || row >= static_cast<int>(video_files.size())) {
        return rows;
    }
    if (file_queue->item(row)->isSelected()) {
        for (const QModelIndex& index : file_queue->selectionModel()->selectedIndexes()) {
            rows.push_back(index.row());
        }
    } else {
        rows.push_back(row);
    }
    std::erase_if(rows, [this](int r) {
        return r >= static_cast<int>(video_files.size()) || !finished(video_files[r].status);
    });
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void MainWindow::_queue_again(const std::vector<int>& rows) {
    if (worker != nullptr) {
        return;
    }
    for (const int row : rows) {
        VideoFile& entry = video_files[row];
        if (!finished(entry.status)) {
            continue;
        }
        // As Generate resets an entry: the old message stays, unseen while it is PENDING.
        entry.status = FileStatus::PENDING;
        entry.progress = 0.0;
        file_queue->set_row_warning(row, {});  // it spoke of the last attempt
        _redraw(row);                          // the text alone again, without the disc
    }
    _update_buttons();
}

}  // namespace tondoreel
