// Takes the window's screenshots on a real display (run it under Xvfb): idle with an empty
// queue, a run under way with a finished, a failed and a processing row, the completion
// dialog, the finished queue with each palette's disc in its row, a finished row's palette
// shown large on hovering it, and the About box, all with the default settings.
// Usage: screenshot_tour <output folder>
#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QHelpEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <cstdint>
#include <vector>

#include "batch/name_text.h"
#include "gui/application.h"
#include "gui/file_queue_widget.h"
#include "gui/main_window.h"
#include "gui/palette_preview.h"
#include "gui_test_support.h"
#include "test_video.h"

using namespace tondoreel;
using namespace tondoreel::testing;

namespace {

bool save_screen_area(const QRect& area, const QString& path) {
    QTest::qWait(300);  // let the last paint reach the display
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(),
                                                                      area.width(), area.height());
    const bool saved = shot.save(path);
    qInfo("%s %s", saved ? "saved" : "could not save", qPrintable(path));
    return saved;
}

QRect on_screen(const QWidget& widget) {
    return widget.frameGeometry();
}

// `count` frames that pass through `stops` in turn, blending from each to the next, so that
// the palette shows a few bands of colour instead of one.
std::vector<RgbColor> colour_journey(const std::vector<RgbColor>& stops, int count) {
    std::vector<RgbColor> frames;
    const int legs = static_cast<int>(stops.size()) - 1;
    for (int i = 0; i < count; ++i) {
        const double at = static_cast<double>(i) * legs / count;
        const int leg = static_cast<int>(at);
        const double t = at - leg;
        const RgbColor& from = stops[leg];
        const RgbColor& to = stops[leg + 1];
        const auto mix = [t](int a, int b) { return static_cast<std::uint8_t>(a + (b - a) * t); };
        frames.push_back({mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b)});
    }
    return frames;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    configure_application();
    if (argc < 2) {
        qCritical("usage: screenshot_tour <output folder>");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));

    TempDir temp;
    write_flat_video(
        temp / "Beach Day.avi",
        colour_journey(
            {{60, 150, 230}, {240, 210, 140}, {40, 170, 190}, {230, 120, 50}, {200, 60, 90}}, 96));
    write_flat_video(temp / "Night Drive.avi", colour_journey({{30, 60, 160},
                                                               {120, 40, 170},
                                                               {230, 60, 150},
                                                               {250, 170, 40},
                                                               {40, 200, 210},
                                                               {30, 60, 160}},
                                                              1200));

    MainWindow window;
    window.move(40, 40);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        return 1;
    }
    save_screen_area(on_screen(window), out.filePath("idle.png"));

    // The settings stay at their defaults, as a user first sees them.
    emit window.drop_zone->files_dropped({display_text(temp / "Beach Day.avi"),
                                          display_text(temp / "Interview.mp4"),
                                          display_text(temp / "Night Drive.avi")});

    ModalDriver driver;
    QString dialog_shot = out.filePath("completion.png");
    driver.expect([&](QWidget* dialog) {
        (void)QTest::qWaitForWindowExposed(dialog->windowHandle());
        const QRect both = on_screen(window).united(on_screen(*dialog));
        save_screen_area(both, dialog_shot);
        qobject_cast<QMessageBox*>(dialog)->button(QMessageBox::Ok)->click();
    });
    {
        WorkerGate gate(window, WorkerGate::At::FILE_PROGRESS, 2, 40.0);
        window.generate_btn->click();
        if (!gate.wait_until_held()) {
            return 1;
        }
        QTest::qWait(200);
        save_screen_area(on_screen(window), out.filePath("running.png"));
    }
    if (!wait_for_idle(window)) {
        return 1;
    }
    // The run over and its dialog closed: the finished rows show their palettes.
    window.file_queue->clearSelection();
    save_screen_area(on_screen(window), out.filePath("finished.png"));

    // The pointer resting on the last row, whose palette has the most colours.
    FileQueueWidget& queue = *window.file_queue;
    const QRect row = queue.visualItemRect(queue.item(2));
    const QPoint pointer = queue.viewport()->mapToGlobal(row.center() - QPoint(row.width() / 4, 0));
    QCursor::setPos(pointer);
    QHelpEvent hover(QEvent::ToolTip, queue.viewport()->mapFromGlobal(pointer), pointer);
    QCoreApplication::sendEvent(queue.viewport(), &hover);
    PalettePreview* preview = queue.palette_preview();
    if (preview == nullptr || !preview->isVisible() ||
        !QTest::qWaitForWindowExposed(preview->windowHandle())) {
        return 1;
    }
    save_screen_area(on_screen(window).united(preview->frameGeometry()),
                     out.filePath("palette_hover.png"));
    queue.hide_palette_preview();

    driver.expect([&](QWidget* dialog) {
        (void)QTest::qWaitForWindowExposed(dialog->windowHandle());
        save_screen_area(on_screen(window).united(on_screen(*dialog)), out.filePath("about.png"));
        qobject_cast<QMessageBox*>(dialog)->button(QMessageBox::Ok)->click();
    });
    window.about_btn->click();
    return driver.seen().size() == 2 ? 0 : 1;
}
