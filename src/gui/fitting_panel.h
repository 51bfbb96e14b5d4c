#pragma once

#include <QVBoxLayout>
#include <QWidget>

class QScrollBar;

namespace tondoreel {

// The window's contents, laid out by a FittingLayout set on it. Where the window is smaller
// than the layout's minimum (a small screen, 150 % or 200 % scaling) nothing is squashed: the
// contents keep their minimum size and scroll, with scroll bars laid over the layout's
// margins, the wheel and the keyboard's focus moving them. Where the window is large enough
// the panel is a plain widget and its layout fills it as always.
class FittingPanel : public QWidget {
    Q_OBJECT

public:
    explicit FittingPanel(QWidget* parent = nullptr);
    ~FittingPanel() override;
    FittingPanel(const FittingPanel&) = delete;
    FittingPanel& operator=(const FittingPanel&) = delete;

    QScrollBar* vertical_bar() const { return _vertical; }
    QScrollBar* horizontal_bar() const { return _horizontal; }

    // Scrolls so that `child`, a widget inside the panel, is in view, as far as it fits.
    void ensure_visible(const QWidget* child);

    // The rectangle the contents are laid out in when the panel offers `given` and they need
    // at least `need`: as large as they need, shifted by the scroll bars, which follow.
    QRect contents_rect(const QRect& given, const QSize& need);

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    void _scrolled();
    void _focus_changed(QWidget* now);

    QScrollBar* _vertical = nullptr;
    QScrollBar* _horizontal = nullptr;
    bool _setting_bars = false;
    QMetaObject::Connection _following_focus;
};

// The vertical box layout of a FittingPanel: wherever Qt lays it out, it lays its items out
// in the rectangle the panel gives (FittingPanel::contents_rect).
class FittingLayout : public QVBoxLayout {
    Q_OBJECT

public:
    explicit FittingLayout(FittingPanel* panel);

    void setGeometry(const QRect& rect) override;

private:
    FittingPanel* _panel;
};

}  // namespace tondoreel
