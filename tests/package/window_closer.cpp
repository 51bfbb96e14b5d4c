#include "window_closer.h"

#include <QApplication>
#include <QIcon>
#include <QListWidget>
#include <QWindow>
#include <cstdio>

namespace tondoreel::testing {

WindowCloser::WindowCloser() {
    // The plugin is created before the program builds its window: look again on every turn
    // of the event loop until a window is on screen.
    connect(&_poll, &QTimer::timeout, this, &WindowCloser::_close_when_shown);
    _poll.start(20);
}

void WindowCloser::_close_when_shown() {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible()) {
            _poll.stop();
            _describe(window);
            std::fprintf(stderr, "closing window: %s\n", qPrintable(window->title()));
            window->close();
            return;
        }
    }
}

void WindowCloser::_describe(QWindow* window) {
    // A themed icon carries the name it was found under; the program's built-in copy has none.
    const QIcon icon = window->icon();
    const QSize size = icon.pixmap(48, 48).size();
    std::fprintf(stderr, "window icon: %s %dx%d\n",
                 icon.name().isEmpty() ? "(built in)" : qPrintable(icon.name()), size.width(),
                 size.height());
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() != window) {
            continue;
        }
        for (const QListWidget* list : widget->findChildren<QListWidget*>()) {
            for (int row = 0; row < list->count(); ++row) {
                std::fprintf(stderr, "queue row: %s\n", qPrintable(list->item(row)->text()));
            }
        }
    }
}

QObject* WindowCloserPlugin::create(const QString& name, const QString& /*spec*/) {
    if (name.compare(QStringLiteral("tondoreel_window_closer"), Qt::CaseInsensitive) != 0) {
        return nullptr;
    }
    return new WindowCloser;
}

}  // namespace tondoreel::testing
