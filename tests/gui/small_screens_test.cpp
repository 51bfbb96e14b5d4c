// The window on the screen it opens on, which ctest sets up (tests/gui/CMakeLists.txt):
// 1920 x 1080 at 100 %, 150 % and 200 %, and 1600 x 1000 at 200 %. On every one the window lies
// within the screen, no control is squashed below its smallest size, and every control can be
// brought into view: by scrolling the contents, by the wheel, and by Tab. On a screen with
// room for it, the window keeps its usual size and minimum and nothing scrolls.
#include <QCheckBox>
#include <QComboBox>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QTest>

#include "gui/file_queue_widget.h"
#include "gui/fitting_panel.h"
#include "gui/main_window.h"
#include "gui_test_support.h"

using namespace tondoreel;
using namespace tondoreel::testing;

namespace {

QList<QWidget*> controls(const MainWindow& window) {
    return {window.drop_zone,       window.file_queue,        window.remove_btn,
            window.clear_btn,       window.resolution_combo,  window.profile_combo,
            window.output_combo,    window.transparent_check, window.cpu_slider,
            window.crop_bars_check, window.generate_btn,      window.about_btn};
}

// Whether the whole of `widget` is inside the window's shown area.
bool in_view(const MainWindow& window, const QWidget* widget) {
    const QRect area(widget->mapTo(&window, QPoint(0, 0)), widget->size());
    return window.rect().contains(area);
}

FittingPanel* panel(const MainWindow& window) {
    return qobject_cast<FittingPanel*>(window.centralWidget());
}

}  // namespace

class SmallScreensTest : public QObject {
    Q_OBJECT

private slots:
    void the_window_lies_within_its_screen();
    void no_control_is_squashed();
    void every_control_can_be_scrolled_into_view();
    void tab_brings_the_focused_control_into_view();
    void the_wheel_scrolls_the_contents();
    void with_room_enough_nothing_changes();
};

void SmallScreensTest::the_window_lies_within_its_screen() {
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect area = window.screen()->availableGeometry();
    qInfo("screen %dx%d (scale %.2f), window %dx%d, minimum %dx%d", area.width(), area.height(),
          window.screen()->devicePixelRatio(), window.width(), window.height(),
          window.minimumWidth(), window.minimumHeight());
    QVERIFY(area.contains(window.frameGeometry()));
    // As small as the screen needs (the room inside the frame), never smaller than it must be.
    const QSize frame = window.frameGeometry().size() - window.size();
    QCOMPARE(window.minimumSize(), QSize(750, 700).boundedTo(area.size() - frame));
}

void SmallScreensTest::no_control_is_squashed() {
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (QWidget* control : controls(window)) {
        const QSize smallest = control->minimumSizeHint().expandedTo(control->minimumSize());
        QVERIFY2(control->width() >= smallest.width() && control->height() >= smallest.height(),
                 qPrintable(QStringLiteral("%1 is %2x%3, needs %4x%5")
                                .arg(control->objectName())
                                .arg(control->width())
                                .arg(control->height())
                                .arg(smallest.width())
                                .arg(smallest.height())));
    }
}

void SmallScreensTest::every_control_can_be_scrolled_into_view() {
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (QWidget* control : controls(window)) {
        panel(window)->ensure_visible(control);
        QVERIFY2(in_view(window, control), qPrintable(control->objectName()));
    }
}

void SmallScreensTest::tab_brings_the_focused_control_into_view() {
    MainWindow window;
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    emit window.drop_zone->files_dropped({QStringLiteral("/videos/a.mp4")});
    panel(window)->vertical_bar()->setValue(0);
    window.crop_bars_check->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window.crop_bars_check, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), window.generate_btn);
    QVERIFY(in_view(window, window.generate_btn));
    // And back up to the top.
    window.drop_zone->setFocus(Qt::TabFocusReason);
    QVERIFY(in_view(window, window.drop_zone));
}

void SmallScreensTest::the_wheel_scrolls_the_contents() {
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QScrollBar* bar = panel(window)->vertical_bar();
    if (!bar->isVisible()) {
        // The contents fit this screen: all of them are in view at once.
        for (QWidget* control : controls(window)) {
            QVERIFY2(in_view(window, control), qPrintable(control->objectName()));
        }
        return;
    }
    bar->setValue(0);
    const QPoint at = window.centralWidget()->rect().center();
    for (int i = 0; i < 20; ++i) {
        QWheelEvent wheel(QPointF(at), QPointF(window.centralWidget()->mapToGlobal(at)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window.centralWidget(), &wheel);
    }
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(in_view(window, window.generate_btn));
}

void SmallScreensTest::with_room_enough_nothing_changes() {
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QSize room = window.screen()->availableGeometry().size();
    if (room.width() < 850 || room.height() < 750) {
        // A smaller screen: the window takes what there is, never more.
        QVERIFY(window.width() <= room.width() && window.height() <= room.height());
        return;
    }
    QCOMPARE(window.size(), QSize(850, 750));
    QCOMPARE(window.minimumSize(), QSize(750, 700));
    QVERIFY(!panel(window)->vertical_bar()->isVisible());
    QVERIFY(!panel(window)->horizontal_bar()->isVisible());
    // Laid out in the window as always: the drop zone spans it within the margins.
    QCOMPARE(window.drop_zone->geometry().left(), 20);
    QCOMPARE(window.drop_zone->geometry().right(), window.width() - 21);
}

QTEST_MAIN(SmallScreensTest)
#include "small_screens_test.moc"
