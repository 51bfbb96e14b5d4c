#pragma once

#include <QList>
#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <deque>
#include <functional>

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
};

}  // namespace tondoreel

namespace tondoreel::testing {

// What a modal dialog showed when it was handled.
struct SeenDialog {
    QString class_name;
    QString title;
    QString text;
    QString informative_text;
    QStringList button_texts;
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

// Handlers for the common answers.
ModalDriver::Handler click_button(const QString& text);           // a QMessageBox button by text
ModalDriver::Handler click_standard_button(int standard_button);  // QMessageBox::Yes, No, Ok
ModalDriver::Handler pick_files(const QStringList& file_paths);   // an open-file dialog
ModalDriver::Handler pick_folder(const QString& folder);          // a folder chooser
ModalDriver::Handler reject_dialog();

// URL lists for drag and drop.
QUrl local(const QString& path);
bool send_drag_enter(QWidget* target, const QList<QUrl>& urls);   // whether it was accepted
bool send_drop(QWidget* target, const QList<QUrl>& urls);         // whether it was accepted
bool send_drag_enter_text(QWidget* target, const QString& text);  // data without URLs

// Waits, processing events, until the window's run has been handled to its end.
bool wait_for_idle(const MainWindow& window, int timeout_ms = 120000);

}  // namespace tondoreel::testing
