// Not a test by itself: the window of a run whose decoder never returns, closed with the
// question answered Yes. run_hazards_test starts it and expects it to end with status 0;
// returning from close() means the window waited instead and ends it with status 3.

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

#include "batch/processing_worker.h"
#include "fake_frame_source.h"
#include "gui/drop_zone.h"
#include "gui/main_window.h"
#include "gui_test_support.h"

using namespace tondoreel;
using namespace tondoreel::testing;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        return 2;
    }
    MainWindow window;
    window.resolution_combo->setCurrentIndex(0);
    window.show();
    auto video = std::make_shared<FakeVideo>();
    std::atomic<bool> stuck{false};
    video->on_read = [&](std::int64_t) {
        stuck = true;
        for (;;) {  // a decoder that never comes back
            std::this_thread::sleep_for(std::chrono::hours(1));
        }
    };
    QObject::connect(&window, &MainWindow::worker_created, &window,
                     [video](ProcessingWorker* worker) {
                         worker->set_frame_source_factory(fake_factory(video));
                     });
    emit window.drop_zone->files_dropped({QString::fromLocal8Bit(argv[1])});
    window.generate_btn->click();
    if (!QTest::qWaitFor([&] { return stuck.load(); }, 120000)) {
        return 4;
    }
    ModalDriver driver;
    driver.expect(click_standard_button(QMessageBox::Yes));
    window.close();
    return 3;
}
