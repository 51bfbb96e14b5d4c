// Small screens and high scaling: the window is made to fit the screen it opens on, so that
// every control stays reachable; what then does not fit scrolls (FittingPanel).
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>
#include <algorithm>

#include "gui/main_window.h"

namespace tondoreel {

namespace {

// The window's smallest size wherever the screen has room for it.
constexpr QSize MINIMUM_SIZE(750, 700);

// The window manager's frame, before it has told (it does only once the window is mapped):
// a title bar's height and thin edges, except on platforms that draw no frame.
QMargins expected_frame(const QWidget& window) {
    if (const QWindow* handle = window.windowHandle(); handle != nullptr) {
        if (const QMargins known = handle->frameMargins(); !known.isNull()) {
            return known;
        }
    }
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        return {};
    }
    return {4, 32, 4, 4};
}

}  // namespace

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!_fitted_to_screen && !event->spontaneous()) {
        _fitted_to_screen = true;
        _fit_to_screen();
        // Dragged to another screen, or the screen's scaling changed: fitted again.
        if (QWindow* handle = windowHandle(); handle != nullptr) {
            connect(handle, &QWindow::screenChanged, this, [this] { _fit_to_screen(); });
        }
    }
}

void MainWindow::_fit_to_screen() {
    const QScreen* shown_on = screen();
    if (shown_on == nullptr) {
        return;
    }
    const QRect area = shown_on->availableGeometry();
    const QMargins frame = expected_frame(*this);
    const QSize room(area.width() - frame.left() - frame.right(),
                     area.height() - frame.top() - frame.bottom());
    // The window keeps its minimum wherever it fits; on a smaller screen the minimum yields,
    // since a window larger than its screen hides controls that nothing can bring back.
    setMinimumSize(MINIMUM_SIZE.boundedTo(room).expandedTo(QSize(1, 1)));
    if (width() > room.width() || height() > room.height()) {
        resize(size().boundedTo(room));
    }
    // Placed where it was asked to be, but no part of it off the screen.
    if (testAttribute(Qt::WA_Moved)) {
        // A window's position is its frame's.
        const QRect outer(pos(), size().grownBy(frame));
        QPoint at = outer.topLeft();
        at.setX(std::clamp(at.x(), area.left(),
                           std::max(area.left(), area.right() + 1 - outer.width())));
        at.setY(std::clamp(at.y(), area.top(),
                           std::max(area.top(), area.bottom() + 1 - outer.height())));
        if (at != outer.topLeft()) {
            move(at);
        }
    }
}

}  // namespace tondoreel
