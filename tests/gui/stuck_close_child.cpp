// Not a test by itself: the window of a run whose decoder never returns. run_hazards_test
// starts it with the video's path and, optionally, "cancel":
// - by default the window is closed during that run, the question answered Yes;
// - with "cancel", Cancel is pressed; once the window is idle again with the entry cancelled,
//   "next.mp4" beside the video is queued too and both are run, now with a decoder that works,
//   and the window is closed after that run.
// Either way the close must end the process with status 0; returning from close() means the
// window waited instead and ends it with status 3. Other statuses say where it went wrong.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

#include "batch/processing_worker.h"
#include "batch/video_file.h"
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
    const QString path = QString::fromLocal8Bit(argv[1]);
    const bool cancel_first = argc > 2 && QString::fromLocal8Bit(argv[2]) == "cancel";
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
    auto working = std::make_shared<FakeVideo>();
    int workers = 0;
    QObject::connect(&window, &MainWindow::worker_created, &window, [&](ProcessingWorker* worker) {
        worker->set_frame_source_factory(fake_factory(workers++ == 0 ? video : working));
    });
    emit window.drop_zone->files_dropped({path});
    window.generate_btn->click();
    if (!QTest::qWaitFor([&] { return stuck.load(); }, 120000)) {
        return 4;
    }
    ModalDriver driver;
    if (cancel_first) {
        window.cancel_btn->click();
        if (!wait_for_idle(window, 60000)) {
            return 5;
        }
        if (window.video_files[0].status != FileStatus::CANCELLED) {
            return 6;
        }
        emit window.drop_zone->files_dropped({QFileInfo(path).dir().filePath("next.mp4")});
        driver.expect(click_standard_button(QMessageBox::Ok));
        window.generate_btn->click();
        if (workers != 2 || !wait_for_idle(window) ||
            window.video_files[0].status != FileStatus::COMPLETE ||
            window.video_files[1].status != FileStatus::COMPLETE) {
            return 7;
        }
    } else {
        driver.expect(click_standard_button(QMessageBox::Yes));
    }
    window.close();
    return 3;
}
