#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <chrono>
#include <filesystem>
#include <optional>
#include <vector>

#include "batch/video_file.h"
#include "batch/waiting_limits.h"
#include "core/color/color_profile.h"
#include "core/naming/palette_form.h"
#include "gui/desktop_actions.h"
#include "gui/drop_zone.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QListWidgetItem;
class QMenu;
class QProgressBar;
class QPushButton;
class QSlider;

namespace tondoreel {

class FileQueueWidget;
class ProcessingWorker;
struct EntryResult;

// The application's single window: the queue, its settings, and the runs that process it.
// Everything here lives on the main thread; the worker of a run reaches the window only
// through its queued signals.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The queue; row i of `file_queue` shows entry i.
    std::vector<VideoFile> video_files;
    // The worker of the run in progress; none while idle.
    ProcessingWorker* worker = nullptr;
    // The palette files written during the current or last run, in the order reported.
    QStringList output_paths;
    // The folder last chosen under "Output Location:".
    std::optional<std::filesystem::path> custom_output_path;

    DropZone* drop_zone = nullptr;
    FileQueueWidget* file_queue = nullptr;
    QPushButton* remove_btn = nullptr;
    QPushButton* clear_btn = nullptr;
    QComboBox* resolution_combo = nullptr;
    QComboBox* profile_combo = nullptr;
    QComboBox* output_combo = nullptr;
    QCheckBox* transparent_check = nullptr;
    QCheckBox* crop_bars_check = nullptr;  // "Ignore black bars", at the end of the CPU row
    QComboBox* shape_combo = nullptr;      // "Disc" or "Strip" (main_window_shape.cpp)
    QLabel* profile_desc = nullptr;
    QSlider* cpu_slider = nullptr;
    QLabel* cpu_value_label = nullptr;
    QLabel* status_label = nullptr;
    QProgressBar* progress_bar = nullptr;
    QPushButton* cancel_btn = nullptr;
    QPushButton* generate_btn = nullptr;

    // The little button beside the version that tells which version this is and what it is
    // built on; F1 does the same.
    QPushButton* about_btn = nullptr;
    // Says how many files other starts of the program handed over during a run, which are
    // queued once the run has ended; hidden while there are none.
    QLabel* held_label = nullptr;

    // Files that another start of the program (a second "Open With") handed over: queued as a
    // drop of them would be, and the window raised; during a run they wait for its end, since
    // the queue is frozen while a run lasts.
    void take_handed_over_files(const QStringList& file_paths);
    // The files handed over that wait for the run's end.
    const QStringList& held_files() const { return _held_files; }

    // How the window reaches the desktop for a row's palette (its viewer, the file manager,
    // the clipboard); the tests put recorders in its place.
    DesktopActions desktop = system_desktop_actions();

signals:
    // A run's worker, connected and about to start: the moment to watch its events from the
    // very first one (the tests hold its thread at chosen points this way).
    void worker_created(tondoreel::ProcessingWorker* worker);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Lets the tests read the settings as a run reads them, and shorten its read timeout.
    friend struct MainWindowProbe;

    // Building (main_window.cpp).
    void _setup_ui();
    QHBoxLayout* _build_title_layout();
    QHBoxLayout* _build_queue_controls();
    QGroupBox* _build_settings_group();
    QHBoxLayout* _build_settings_row1();
    QHBoxLayout* _build_settings_row2();
    QGroupBox* _build_progress_group();
    QHBoxLayout* _build_button_layout();
    void _connect_signals();

    // The keyboard and assistive technologies (main_window_access.cpp).
    void _setup_keyboard();
    void _setup_accessibility();
    void _delete_pressed();

    // Small screens and high scaling (main_window_screen.cpp).
    void _fit_to_screen();

    // Settings (main_window_settings.cpp).
    void _update_profile_description();
    void _cpu_slider_changed(int value);
    void _output_changed(int index);
    int _get_resolution() const;
    ProfileType _get_profile_type() const;
    double _get_cpu_limit() const;
    std::optional<std::filesystem::path> _get_output_folder() const;

    // The palette's shape (main_window_shape.cpp).
    QHBoxLayout* _description_and_shape_row();
    void _shape_changed(int index);
    PaletteShape _get_palette_shape() const;

    // The queue (main_window_queue.cpp).
    void _add_files(const QStringList& file_paths);
    void _remove_selected();
    void _clear_queue();
    void _update_buttons();
    void _selection_changed();
    void _queue_held_files();
    void _show_held_files();

    // Runs (main_window_run.cpp).
    void _start_processing();
    void _cancel_processing();
    void _on_file_started(int index);
    void _on_file_progress(int index, double progress);
    void _on_file_completed(int index, const QString& output_path);
    void _on_file_error(int index, const QString& error);
    void _on_entry_finished(int index, const EntryResult& result);
    void _on_all_completed();
    void _on_cancel_grace_over(const QPointer<ProcessingWorker>& cancelled, bool palette_waited);
    bool _palette_under_way() const;
    void _abandon_worker();
    void _set_running_controls(bool running);
    void _show_summary();
    void _show_completion_dialog(int completed);
    bool _has_entry(int index) const;
    void _redraw(int index);
    void _update_progress_bar();

    // Rows and what they offer (main_window_rows.cpp).
    void _connect_row_signals();
    void _show_entry_result(int index, const EntryResult& result);
    void _row_activated(QListWidgetItem* item);
    void _row_menu_requested(const QPoint& position);
    QMenu* _make_row_menu(int row);
    void _open_palette(int row);
    void _show_palette_in_folder(int row);
    void _copy_palette_path(int row);
    bool _palette_still_there(const QString& path);
    std::vector<int> _rows_to_queue_again(int row) const;
    // Run control's one change of an entry's state outside a run: finished, failed or
    // cancelled entries back to PENDING, so that another profile or size can be run on them
    // without clearing the queue.
    void _queue_again(const std::vector<int>& rows);

    // How long a video's reading may go without a sign of life before a run gives up on it:
    // always the default in the program; tests that hang a reading shorten it.
    std::chrono::milliseconds _read_timeout = DEFAULT_READ_TIMEOUT;

    QStringList _held_files;
    bool _fitted_to_screen = false;
};

}  // namespace tondoreel
