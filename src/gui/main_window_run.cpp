// Run control: Generate and Cancel, the worker's events, the completion report, and a guarded
// close while a run lasts.
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "batch/entry_progress.h"
#include "batch/extraction_warning.h"
#include "batch/given_up_threads.h"
#include "batch/name_text.h"
#include "batch/processing_worker.h"
#include "batch/waiting_limits.h"
#include "gui/file_queue_widget.h"
#include "gui/main_window.h"
#include "gui/reveal.h"
#include "gui/styles.h"

namespace tondoreel {

namespace {

int count_status(const std::vector<VideoFile>& entries, FileStatus status) {
    return static_cast<int>(
        std::count_if(entries.begin(), entries.end(),
                      [&](const VideoFile& entry) { return entry.status == status; }));
}

}  // namespace

void MainWindow::_start_processing() {
    if (worker != nullptr) {
        return;  // one run at a time
    }
    for (VideoFile& entry : video_files) {
        if (entry.status != FileStatus::COMPLETE) {
            entry.status = FileStatus::PENDING;
            entry.progress = 0.0;
        }
    }
    for (int i = 0; i < static_cast<int>(video_files.size()); ++i) {
        if (video_files[i].status != FileStatus::COMPLETE) {
            file_queue->set_row_warning(i, {});  // it spoke of the previous attempt
        }
        _redraw(i);
    }
    output_paths.clear();

    progress_bar->setMaximum(static_cast<int>(video_files.size()));
    progress_bar->setValue(0);
    _set_running_controls(true);

    // The worker belongs to the window until its thread has ended; then it deletes itself.
    // Its parent makes sure the window's own end waits for a thread still going.
    const RunSettings settings{.resolution = _get_resolution(),
                               .output_folder = _get_output_folder(),
                               .transparent_bg = transparent_check->isChecked(),
                               .palette_form = {.shape = _get_palette_shape()},
                               .profile_type = _get_profile_type(),
                               .cpu_limit = _get_cpu_limit(),
                               .read_timeout = _read_timeout,
                               .crop_bars = crop_bars_check->isChecked()};
    worker = new ProcessingWorker(plan_queue(video_files, settings), this);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    connect(worker, &ProcessingWorker::file_started, this, &MainWindow::_on_file_started);
    connect(worker, &ProcessingWorker::file_progress, this, &MainWindow::_on_file_progress);
    connect(worker, &ProcessingWorker::file_completed, this, &MainWindow::_on_file_completed);
    connect(worker, &ProcessingWorker::file_error, this, &MainWindow::_on_file_error);
    connect(worker, &ProcessingWorker::all_completed, this, &MainWindow::_on_all_completed);
    connect(worker, &ProcessingWorker::entry_finished, this, &MainWindow::_on_entry_finished);
    emit worker_created(worker);
    worker->start();
}

void MainWindow::_cancel_processing() {
    if (worker == nullptr) {
        return;
    }
    const bool first_cancel = !worker->cancel_requested();
    worker->cancel();
    status_label->setText(QStringLiteral("Cancelling..."));
    if (first_cancel) {
        // A run that answers the cancel ends long before this; the check then finds another
        // run, or none, and leaves everything as it is.
        QTimer::singleShot(CANCEL_GRACE, this,
                           [this, cancelled = QPointer<ProcessingWorker>(worker)] {
                               _on_cancel_grace_over(cancelled, false);
                           });
    }
}

void MainWindow::_on_cancel_grace_over(const QPointer<ProcessingWorker>& cancelled,
                                       bool palette_waited) {
    if (cancelled.isNull() || cancelled != worker) {
        return;  // that run has ended
    }
    // Whatever the run reported meanwhile is applied first; its end may be among it.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (cancelled != worker) {
        return;
    }
    if (!palette_waited && _palette_under_way()) {
        QTimer::singleShot(PALETTE_GRACE, this,
                           [this, cancelled] { _on_cancel_grace_over(cancelled, true); });
        return;
    }
    _abandon_worker();
}

// Whether the entry being processed has its colours: past the worker's last look at the cancel,
// its palette is painted and written whatever happens.
bool MainWindow::_palette_under_way() const {
    return std::any_of(video_files.begin(), video_files.end(), [](const VideoFile& entry) {
        return entry.status == FileStatus::PROCESSING && entry.progress >= COLORS_KNOWN_PERCENT;
    });
}

// The run's thread did not answer the cancel. The window stops waiting for it and ends the run
// as a cancelled run ends, so the user can go on; the thread is left to its call.
void MainWindow::_abandon_worker() {
    ProcessingWorker* stuck = worker;
    // Nothing it emits from now on reaches the window, whose queue may by then belong to
    // another run. What it emitted before the cut is still this run's and is applied now,
    // while `worker` still names it, so none of it can arrive later.
    disconnect(stuck, nullptr, this, nullptr);
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (worker != stuck) {
        return;  // its end was among them after all
    }
    // The window's own end waits for its children's threads; this one might never end.
    stuck->setParent(nullptr);
    // It deletes itself should its thread ever end; until then it is counted among the
    // threads given up on, which keep the process from ending the ordinary way.
    stuck->give_up();
    _on_all_completed();
}

void MainWindow::_on_file_started(int index) {
    if (!_has_entry(index)) {
        return;
    }
    video_files[index].status = FileStatus::PROCESSING;
    _redraw(index);
    status_label->setText(QStringLiteral("Processing: ") +
                          display_file_name(video_files[index].path));
}

void MainWindow::_on_file_progress(int index, double progress) {
    if (!_has_entry(index)) {
        return;
    }
    video_files[index].progress = progress;
    _redraw(index);
}

void MainWindow::_on_file_completed(int index, const QString& output_path) {
    if (!_has_entry(index)) {
        return;
    }
    video_files[index].status = FileStatus::COMPLETE;
    video_files[index].progress = FILE_WRITTEN_PERCENT;
    _redraw(index);
    output_paths << output_path;
    _update_progress_bar();
}

void MainWindow::_on_file_error(int index, const QString& error) {
    if (!_has_entry(index)) {
        return;
    }
    video_files[index].status = FileStatus::ERROR;
    video_files[index].error_message = error.toStdString();
    file_queue->set_row_warning(index, {});  // the row's text already says what went wrong
    _redraw(index);
    _update_progress_bar();
}

void MainWindow::_on_entry_finished(int index, const EntryResult& result) {
    if (!_has_entry(index)) {
        return;
    }
    _show_entry_result(index, result);  // its palette, or why it failed
    if (!result.completed || !result.report) {
        return;
    }
    // The row's text stays as it is; frames that could not be read are told on hovering it,
    // in the words the command line warns with.
    file_queue->set_row_warning(index, extraction_warning(*result.report));
}

void MainWindow::_on_all_completed() {
    if (worker == nullptr) {
        return;  // the run was abandoned by a confirmed close
    }
    for (int i = 0; i < static_cast<int>(video_files.size()); ++i) {
        if (video_files[i].status == FileStatus::PROCESSING) {
            video_files[i].status = FileStatus::CANCELLED;
            _redraw(i);
        }
    }
    worker = nullptr;  // the worker deletes itself once its thread has ended

    _set_running_controls(false);
    _update_buttons();
    _queue_held_files();  // handed over by other starts of the program meanwhile
    _show_summary();
    const int completed = count_status(video_files, FileStatus::COMPLETE);
    if (completed >= 1) {
        _show_completion_dialog(completed);
    }
}

void MainWindow::_set_running_controls(bool running) {
    progress_bar->setVisible(running);
    generate_btn->setVisible(!running);
    cancel_btn->setVisible(running);
    cancel_btn->setEnabled(running);
    drop_zone->setEnabled(!running);
    clear_btn->setEnabled(!running);
    // Rows still selected after a run enable Remove Selected only at the next selection change.
    remove_btn->setEnabled(false);
}

void MainWindow::_show_summary() {
    const int completed = count_status(video_files, FileStatus::COMPLETE);
    const int errors = count_status(video_files, FileStatus::ERROR);
    if (errors == 0) {
        status_label->setText(
            QStringLiteral("\u2705 Completed! %1 palette(s) generated.").arg(completed));
        status_label->setStyleSheet(QString::fromLatin1(styles::STATUS_SUCCESS));
    } else {
        status_label->setText(
            QStringLiteral("\u26A0\uFE0F Completed with %1 error(s). %2 palette(s) generated.")
                .arg(errors)
                .arg(completed));
        status_label->setStyleSheet(QString::fromLatin1(styles::STATUS_WITH_ERRORS));
    }
}

void MainWindow::_show_completion_dialog(int completed) {
    const QString label = reveal_button_label(current_desktop_system());

    QMessageBox box(this);
    box.setIcon(QMessageBox::Information);
    box.setWindowTitle(QStringLiteral("Processing Complete"));
    box.setText(QStringLiteral("Successfully generated %1 timeline palette(s)!").arg(completed));
    if (output_paths.size() == 1) {
        box.setInformativeText(QStringLiteral("Saved to:\n") + output_paths.first());
    } else {
        box.setInformativeText(
            QStringLiteral("Click '%1' to open the output location.").arg(label));
    }
    QPushButton* reveal_button = box.addButton(label, QMessageBox::ActionRole);
    box.addButton(QMessageBox::Ok);
    box.exec();

    if (box.clickedButton() == reveal_button && !output_paths.isEmpty()) {
        reveal_in_file_manager(output_paths.first());
    }
}

bool MainWindow::_has_entry(int index) const {
    return worker != nullptr && index >= 0 && index < static_cast<int>(video_files.size());
}

void MainWindow::_redraw(int index) {
    file_queue->update_item(index, video_files[index]);
}

void MainWindow::_update_progress_bar() {
    progress_bar->setValue(count_status(video_files, FileStatus::COMPLETE) +
                           count_status(video_files, FileStatus::ERROR));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (worker == nullptr || !worker->isRunning()) {
        end_process_if_threads_given_up(EXIT_SUCCESS);
        event->accept();
        return;
    }
    const auto answer = QMessageBox::question(
        this, QStringLiteral("Processing in Progress"),
        QStringLiteral("Processing is still in progress. Are you sure you want to quit?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);  // Enter keeps the run going
    if (answer != QMessageBox::Yes) {
        event->ignore();
        return;
    }
    // The run may have ended while the question was open.
    if (worker != nullptr) {
        worker->cancel();
        // A cancel ends the run at its next frame, wedge or band; a library call that never
        // returns (a decoder stuck on a broken file, a read from a hung network folder) would
        // keep the window waiting for good. The user asked to quit: after a grace the process
        // ends here, leaving no temporary file behind. The thread cannot be joined or stopped.
        if (!worker->wait(QDeadlineTimer(CANCEL_GRACE))) {
            end_process_now(EXIT_SUCCESS);
        }
    }
    // The window is going away: events the worker sent before it ended change nothing now,
    // and no completion dialog appears after the window has closed.
    worker = nullptr;
    end_process_if_threads_given_up(EXIT_SUCCESS);
    event->accept();
}

}  // namespace tondoreel
