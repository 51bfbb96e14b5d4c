/*
 * Answers modal dialogs, holds a worker thread at a chosen event and simulates drag and drop, so
 * that window tests run unattended. A timer in ModalDriver looks for the active modal widget,
 * records it and passes it to the oldest waiting handler; the factories further down build such
 * handlers. WorkerGate attaches itself through the window's worker_created signal and shares its
 * state with the worker's thread. Handlers must be queued before the action that opens their
 * dialog, and a gate must exist before the worker it is to hold.
 */
#include "gui_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QSemaphore>
#include <QTest>
#include <atomic>

#include "batch/processing_worker.h"

namespace tondoreel::testing {

namespace {

// Copies what the dialog shows into values, because tests read the record after the dialog has
// closed. A dialog that is neither a message box nor a file dialog keeps empty texts and icon -1.
SeenDialog describe(QWidget* dialog) {
    SeenDialog seen;
    seen.class_name = QString::fromLatin1(dialog->metaObject()->className());
    seen.title = dialog->windowTitle();
    seen.parent = dialog->parentWidget();
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        seen.text = box->text();
        seen.informative_text = box->informativeText();
        for (QAbstractButton* button : box->buttons()) {
            // Every ampersand goes, so "&Yes" is recorded as "Yes".
            seen.button_texts << QString(button->text()).remove(u'&');
            seen.button_roles << static_cast<int>(box->buttonRole(button));
        }
        seen.icon = static_cast<int>(box->icon());
    } else if (auto* file_dialog = qobject_cast<QFileDialog*>(dialog)) {
        seen.text = file_dialog->nameFilters().join(u';');
    }
    return seen;
}

void type_file_names(QFileDialog* dialog, const QString& names) {
    // This is the object name inside Qt's own widget-based file dialog; a native platform dialog
    // has no such child.
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit != nullptr);
    edit->setText(names);
}

}  // namespace

ModalDriver::ModalDriver() {
    // The timer also fires inside a dialog's nested event loop, which is how a blocking exec()
    // gets its answer.
    _timer.setInterval(5);
    connect(&_timer, &QTimer::timeout, this, &ModalDriver::_poll);
    _timer.start();
}

void ModalDriver::_poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) {
        return;
    }
    // A closing dialog can still be the active modal widget at the next tick and would use up the
    // handler meant for its successor. QPointer turns null on destruction, so a new dialog at a
    // reused address is not mistaken for an old one.
    for (const auto& handled : _handled) {
        if (handled == modal) {
            return;  // still closing
        }
    }
    // Recorded before any handler runs, since a handler may process events and so re-enter this
    // method.
    _handled << QPointer<QWidget>(modal);
    _seen << describe(modal);
    if (_handlers.empty()) {
        qWarning("Unexpected modal dialog \"%s\"", qPrintable(modal->windowTitle()));
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        } else {
            modal->close();
        }
        return;
    }
    // Taken off the queue before the call, so that a dialog opened by the handler itself meets the
    // next handler.
    Handler handler = std::move(_handlers.front());
    _handlers.pop_front();
    handler(modal);
}

// Owned jointly by the gate and the connected lambdas, so a worker can still use it after the gate
// is gone.
struct WorkerGate::State {
    At at;
    int index;
    double min_percent;
    std::atomic<bool> held{false};
    QSemaphore proceed;

    // On the worker thread.
    void hold() {
        // With min_percent 50, reports of 50 and 51 both match; the exchange lets only the first
        // one wait.
        if (held.exchange(true)) {
            return;  // only once
        }
        proceed.tryAcquire(1, 120000);  // never hangs a broken test for good
    }
};

WorkerGate::WorkerGate(MainWindow& window, At at, int index, double min_percent)
    : _state(std::make_shared<State>()) {
    _state->at = at;
    _state->index = index;
    _state->min_percent = min_percent;
    // The lambdas capture this copy rather than the gate, whose lifetime may be shorter than
    // theirs.
    std::shared_ptr<State> state = _state;
    _created =
        QObject::connect(&window, &MainWindow::worker_created, [state](ProcessingWorker* worker) {
            if (state->at == At::FILE_STARTED) {
                // The direct connection runs the lambda in the emitting thread, which is the one
                // to be held, whatever thread the worker object belongs to.
                QObject::connect(
                    worker, &ProcessingWorker::file_started, worker,
                    [state](int index) {
                        if (index == state->index) {
                            state->hold();
                        }
                    },
                    Qt::DirectConnection);
            } else {
                QObject::connect(
                    worker, &ProcessingWorker::file_progress, worker,
                    [state](int index, double percent) {
                        if (index == state->index && percent >= state->min_percent) {
                            state->hold();
                        }
                    },
                    Qt::DirectConnection);
            }
        });
}

// Disconnects first, so that no later worker is attached to a gate that is going away.
WorkerGate::~WorkerGate() {
    QObject::disconnect(_created);
    release();
}

bool WorkerGate::wait_until_held(int timeout_ms) {
    return QTest::qWaitFor([this] { return _state->held.load(); }, timeout_ms);
}

// The semaphore keeps the permit, so a release that comes before the hold makes the hold return at
// once. A second release, as from the destructor, does no harm because hold() takes one permit at
// most.
void WorkerGate::release() {
    _state->proceed.release();
}

ModalDriver::Handler click_button(const QString& text) {
    return [text](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        QVERIFY(box != nullptr);
        for (QAbstractButton* button : box->buttons()) {
            if (QString(button->text()).remove(u'&') == text) {
                button->click();
                return;
            }
        }
        // Closes the box before failing, or the code that opened it would stay blocked.
        box->reject();
        QFAIL(qPrintable("No button " + text));
    };
}

ModalDriver::Handler click_standard_button(int standard_button) {
    return [standard_button](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        QVERIFY(box != nullptr);
        QAbstractButton* button =
            box->button(static_cast<QMessageBox::StandardButton>(standard_button));
        if (button == nullptr) {
            box->reject();
            QFAIL("The dialog lacks the expected standard button");
        }
        button->click();
    };
}

ModalDriver::Handler pick_files(const QStringList& file_paths) {
    return [file_paths](QWidget* dialog) {
        auto* file_dialog = qobject_cast<QFileDialog*>(dialog);
        QVERIFY(file_dialog != nullptr);
        // Only file names are typed, so all paths must share the first one's folder, and the list
        // must not be empty.
        file_dialog->setDirectory(QFileInfo(file_paths.first()).absolutePath());
        QStringList quoted;
        for (const QString& path : file_paths) {
            quoted << u'"' + QFileInfo(path).fileName() + u'"';
        }
        type_file_names(file_dialog, file_paths.size() == 1
                                         ? QFileInfo(file_paths.first()).fileName()
                                         : quoted.join(u' '));
        // The override is protected in QFileDialog but public in QDialog; the call through the
        // base still dispatches to it.
        static_cast<QDialog*>(file_dialog)->accept();  // QFileDialog::accept checks the names
    };
}

ModalDriver::Handler pick_folder(const QString& folder) {
    return [folder](QWidget* dialog) {
        auto* file_dialog = qobject_cast<QFileDialog*>(dialog);
        QVERIFY(file_dialog != nullptr);
        file_dialog->setDirectory(folder);
        // With no name typed, a folder chooser yields the directory it stands in.
        type_file_names(file_dialog, QString());
        static_cast<QDialog*>(file_dialog)->accept();  // QFileDialog::accept checks the names
    };
}

ModalDriver::Handler reject_dialog() {
    return [](QWidget* dialog) {
        auto* modal = qobject_cast<QDialog*>(dialog);
        QVERIFY(modal != nullptr);
        modal->reject();
    };
}

QUrl local(const QString& path) {
    return QUrl::fromLocalFile(path);
}

bool send_drag_enter(QWidget* target, const QList<QUrl>& urls) {
    QMimeData mime;
    mime.setUrls(urls);
    QDragEnterEvent event(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Cleared beforehand, so that a true result can only come from a widget that accepted the
    // event.
    event.ignore();
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
}

bool send_drop(QWidget* target, const QList<QUrl>& urls) {
    QMimeData mime;
    mime.setUrls(urls);
    QDropEvent event(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    event.ignore();
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
}

void send_drag_leave(QWidget* target) {
    QDragLeaveEvent event;
    QApplication::sendEvent(target, &event);
}

bool drag_and_drop(QWidget* target, const QList<QUrl>& urls) {
    // A refused entry ends it here: no drop is sent and the result is false.
    return send_drag_enter(target, urls) && send_drop(target, urls);
}

bool send_drag_enter_text(QWidget* target, const QString& text) {
    QMimeData mime;
    mime.setText(text);
    QDragEnterEvent event(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    event.ignore();
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
}

bool wait_for_idle(const MainWindow& window, int timeout_ms) {
    // Also true at once if no run has started yet, so start the run before waiting.
    return QTest::qWaitFor([&] { return window.worker == nullptr; }, timeout_ms);
}

}  // namespace tondoreel::testing
