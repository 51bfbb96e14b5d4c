#include "gui/fitting_panel.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>

namespace tondoreel {

namespace {

// Sets up one bar over the panel's edge; hidden until the contents overflow.
QScrollBar* overlay_bar(Qt::Orientation orientation, QWidget* parent, const QString& name) {
    auto* bar = new QScrollBar(orientation, parent);
    bar->setObjectName(name);
    bar->setVisible(false);
    bar->setFocusPolicy(Qt::NoFocus);
    return bar;
}

// A scroll range's bar: shown with the hidden part as its range and the shown part as a page.
void set_bar(QScrollBar* bar, int hidden, int shown) {
    bar->setRange(0, std::max(0, hidden));
    bar->setPageStep(std::max(1, shown));
    bar->setSingleStep(20);
    bar->setVisible(hidden > 0);
}

}  // namespace

FittingPanel::FittingPanel(QWidget* parent) : QWidget(parent) {
    _vertical = overlay_bar(Qt::Vertical, this, QStringLiteral("contents_vertical_bar"));
    _horizontal = overlay_bar(Qt::Horizontal, this, QStringLiteral("contents_horizontal_bar"));
    _vertical->setAccessibleName(QStringLiteral("Scroll the window's contents"));
    _horizontal->setAccessibleName(QStringLiteral("Scroll the window's contents sideways"));
    connect(_vertical, &QScrollBar::valueChanged, this, &FittingPanel::_fit);
    connect(_horizontal, &QScrollBar::valueChanged, this, &FittingPanel::_fit);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget* /*old*/, QWidget* now) { _focus_changed(now); });
}

bool FittingPanel::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The layout's minimum changes with the contents (a longer folder name, a bigger font).
    if (event->type() == QEvent::LayoutRequest) {
        _fit();
    }
    return handled;
}

void FittingPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _fit();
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

// The layout is given its minimum size whenever the panel is smaller, shifted by the bars:
// the panel's contents margins, negative where the contents stick out, make the layout's
// rectangle the contents' own, and what lies outside the panel is clipped.
void FittingPanel::_fit() {
    QLayout* contents = layout();
    if (contents == nullptr || _fitting) {
        return;
    }
    _fitting = true;
    const QSize need = contents->minimumSize();
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int hidden_width = std::max(0, need.width() - width());
    const int hidden_height = std::max(0, need.height() - height());
    set_bar(_horizontal, hidden_width, width());
    set_bar(_vertical, hidden_height, height());
    _vertical->setGeometry(width() - extent, 0, extent,
                           height() - (_horizontal->isVisible() ? extent : 0));
    _horizontal->setGeometry(0, height() - extent, width() - (_vertical->isVisible() ? extent : 0),
                             extent);
    const int x = _horizontal->value();
    const int y = _vertical->value();
    const QMargins margins(-x, -y, -(hidden_width - x), -(hidden_height - y));
    if (contentsMargins() != margins) {
        setContentsMargins(margins);
    }
    _vertical->raise();
    _horizontal->raise();
    _fitting = false;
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

}  // namespace tondoreel
