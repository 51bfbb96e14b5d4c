#include "window_closer.h"

#include <QGuiApplication>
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
            std::fprintf(stderr, "closing window: %s\n", qPrintable(window->title()));
            window->close();
            return;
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
