#pragma once

#include <QList>
#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>

#include "gui/main_window.h"

namespace tondoreel {

// Reads the settings exactly as a run reads them.
struct MainWindowProbe {
    static int resolution(const MainWindow& window) { return window._get_resolution(); }
    static ProfileType profile_type(const MainWindow& window) { return window._get_profile_type(); }
    static double cpu_limit(const MainWindow& window) { return window._get_cpu_limit(); }
    static std::optional<std::filesystem::path> output_folder(const MainWindow& window) {
        return window._get_output_folder();
    }
    static PaletteShape palette_shape(const MainWindow& window) {
        return window._get_palette_shape();
    }
    // The context menu of row `row`, as a right click on it opens it; owned by the queue list.
    static QMenu* row_menu(MainWindow& window, int row) { return window._make_row_menu(row); }
    static void set_read_timeout(MainWindow& window, std::chrono::milliseconds timeout) {
        window._read_timeout = timeout;
    }
};

}  // namespace tondoreel

namespace tondoreel::testing {

// What a modal dialog showed when it was handled.
struct SeenDialog {
    QString class_name;
    QString title;
    QString text;
    QString informative_text;
    QStringList button_texts;  // mnemonic markers removed
    QList<int> button_roles;   // QMessageBox::ButtonRole of each button, in the same order
    int icon = -1;             // QMessageBox::Icon
    QWidget* parent = nullptr;
};

// Answers the modal dialogs a test provokes. Every modal widget that opens is recorded and
// handed to the next handler in line, which must close it; a dialog nobody expected is
// rejected, so a test never hangs on one.
class ModalDriver : public QObject {
public:
    using Handler = std::function<void(QWidget* dialog)>;

    ModalDriver();

    void expect(Handler handler) { _handlers.push_back(std::move(handler)); }

    const QList<SeenDialog>& seen() const { return _seen; }
    int pending_handlers() const { return static_cast<int>(_handlers.size()); }

private:
    void _poll();

    QTimer _timer;
    std::deque<Handler> _handlers;
    QList<SeenDialog> _seen;
    QList<QPointer<QWidget>> _handled;
};

// Holds the thread of the next worker the window creates at one chosen event, until the test
// lets it go on; the window's own handling of the events before it goes on as usual.
class WorkerGate {
public:
    enum class At { FILE_STARTED, FILE_PROGRESS };

    // Holds at `file_started`(index), or at the first `file_progress`(index, p) with
    // p >= min_percent.
    WorkerGate(MainWindow& window, At at, int index, double min_percent = 0.0);
    ~WorkerGate();  // lets the worker go on
    WorkerGate(const WorkerGate&) = delete;
    WorkerGate& operator=(const WorkerGate&) = delete;

    bool wait_until_held(int timeout_ms = 120000);  // processes events meanwhile
    void release();

private:
    struct State;
    std::shared_ptr<State> _state;
    QMetaObject::Connection _created;
};

// Handlers for the common answers.
ModalDriver::Handler click_button(const QString& text);           // a QMessageBox button by text
ModalDriver::Handler click_standard_button(int standard_button);  // QMessageBox::Yes, No, Ok
ModalDriver::Handler pick_files(const QStringList& file_paths);   // an open-file dialog
ModalDriver::Handler pick_folder(const QString& folder);          // a folder chooser
ModalDriver::Handler reject_dialog();

// URL lists for drag and drop.
QUrl local(const QString& path);
// Qt hands a drop only to the widget that accepted the drag's entry, as in a real drag.
bool send_drag_enter(QWidget* target, const QList<QUrl>& urls);  // whether it was accepted
bool send_drop(QWidget* target, const QList<QUrl>& urls);        // whether it was accepted
void send_drag_leave(QWidget* target);
bool drag_and_drop(QWidget* target, const QList<QUrl>& urls);     // entry, then drop if taken
bool send_drag_enter_text(QWidget* target, const QString& text);  // data without URLs

// Waits, processing events, until the window's run has been handled to its end.
bool wait_for_idle(const MainWindow& window, int timeout_ms = 120000);

}  // namespace tondoreel::testing
