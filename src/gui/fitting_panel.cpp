#include "gui/fitting_panel.h"

#include <QApplication>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>

namespace tondoreel {

namespace {

// One bar over the panel's edge; hidden until the contents overflow.
QScrollBar* overlay_bar(Qt::Orientation orientation, QWidget* parent, const QString& name) {
    auto* bar = new QScrollBar(orientation, parent);
    bar->setObjectName(name);
    bar->setVisible(false);
    bar->setFocusPolicy(Qt::NoFocus);
    bar->setSingleStep(20);
    return bar;
}

// A bar shows the hidden part as its range and the shown part as a page.
void set_bar(QScrollBar* bar, int hidden, int shown) {
    bar->setRange(0, std::max(0, hidden));
    bar->setPageStep(std::max(1, shown));
    bar->setVisible(hidden > 0);
}

}  // namespace

FittingPanel::FittingPanel(QWidget* parent) : QWidget(parent) {
    _vertical = overlay_bar(Qt::Vertical, this, QStringLiteral("contents_vertical_bar"));
    _horizontal = overlay_bar(Qt::Horizontal, this, QStringLiteral("contents_horizontal_bar"));
    _vertical->setAccessibleName(QStringLiteral("Scroll the window's contents"));
    _horizontal->setAccessibleName(QStringLiteral("Scroll the window's contents sideways"));
    connect(_vertical, &QScrollBar::valueChanged, this, &FittingPanel::_scrolled);
    connect(_horizontal, &QScrollBar::valueChanged, this, &FittingPanel::_scrolled);
    _following_focus = connect(qApp, &QApplication::focusChanged, this,
                               [this](QWidget* /*old*/, QWidget* now) { _focus_changed(now); });
}

// The focus moves while the widgets inside are taken apart, after this object has stopped
// being a panel: the application's signal must not reach it then.
FittingPanel::~FittingPanel() {
    disconnect(_following_focus);
}

QRect FittingPanel::contents_rect(const QRect& given, const QSize& need) {
    const int hidden_width = std::max(0, need.width() - given.width());
    const int hidden_height = std::max(0, need.height() - given.height());
    _setting_bars = true;  // a value cut to a smaller range must not lay out again from here
    set_bar(_horizontal, hidden_width, given.width());
    set_bar(_vertical, hidden_height, given.height());
    _setting_bars = false;
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    _vertical->setGeometry(given.right() + 1 - extent, given.top(), extent,
                           given.height() - (_horizontal->isVisible() ? extent : 0));
    _horizontal->setGeometry(given.left(), given.bottom() + 1 - extent,
                             given.width() - (_vertical->isVisible() ? extent : 0), extent);
    _vertical->raise();
    _horizontal->raise();
    return {given.left() - _horizontal->value(), given.top() - _vertical->value(),
            given.width() + hidden_width, given.height() + hidden_height};
}

void FittingPanel::_scrolled() {
    if (!_setting_bars && layout() != nullptr) {
        layout()->setGeometry(contentsRect());
    }
}

void FittingPanel::wheelEvent(QWheelEvent* event) {
    // Reaches the panel only where no control under the pointer took the wheel.
    QScrollBar* bar = _vertical->isVisible() ? _vertical : _horizontal;
    if (!bar->isVisible()) {
        QWidget::wheelEvent(event);
        return;
    }
    QCoreApplication::sendEvent(bar, event);
}

void FittingPanel::ensure_visible(const QWidget* child) {
    if (child == nullptr || !isAncestorOf(child)) {
        return;
    }
    const QRect area(child->mapTo(this, QPoint(0, 0)), child->size());
    const auto follow = [](QScrollBar* bar, int start, int end, int shown) {
        if (!bar->isVisible()) {
            return;
        }
        if (end > shown) {
            bar->setValue(bar->value() + std::min(end - shown, start));
        } else if (start < 0) {
            bar->setValue(bar->value() + start);
        }
    };
    follow(_vertical, area.top(), area.bottom() + 1,
           height() - (_horizontal->isVisible() ? _horizontal->height() : 0));
    follow(_horizontal, area.left(), area.right() + 1,
           width() - (_vertical->isVisible() ? _vertical->width() : 0));
}

void FittingPanel::_focus_changed(QWidget* now) {
    // A control reached with Tab comes into view, as in a scroll area.
    if (now != nullptr && now != this && isAncestorOf(now) && now->window() == window()) {
        ensure_visible(now);
    }
}

FittingLayout::FittingLayout(FittingPanel* panel) : QVBoxLayout(panel), _panel(panel) {}

void FittingLayout::setGeometry(const QRect& rect) {
    QVBoxLayout::setGeometry(_panel->contents_rect(rect, minimumSize()));
}

}  // namespace tondoreel
