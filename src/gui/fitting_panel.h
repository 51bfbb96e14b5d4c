#pragma once

#include <QWidget>

class QScrollBar;

namespace tondoreel {

// The window's contents, laid out by the layout set on it. Where the window is smaller than
// the layout's minimum (a small screen, 150 % or 200 % scaling) nothing is squashed: the
// contents keep their minimum size and scroll, with scroll bars laid over the layout's
// margins, the wheel and the keyboard's focus moving them. Where the window is large enough
// the panel is a plain widget and its layout fills it as always.
class FittingPanel : public QWidget {
    Q_OBJECT

public:
    explicit FittingPanel(QWidget* parent = nullptr);

    QScrollBar* vertical_bar() const { return _vertical; }
    QScrollBar* horizontal_bar() const { return _horizontal; }

    // Scrolls so that `child`, a widget inside the panel, is in view, as far as it fits.
    void ensure_visible(const QWidget* child);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void _fit();
    void _focus_changed(QWidget* now);

    QScrollBar* _vertical = nullptr;
    QScrollBar* _horizontal = nullptr;
    bool _fitting = false;
};

}  // namespace tondoreel
