#include <QApplication>
#include <cstdlib>

#include "batch/given_up_threads.h"
#include "core/video/decoder_log.h"
#include "gui/application.h"
#include "gui/main_window.h"

int main(int argc, char* argv[]) {
    // The video libraries' own warnings about damaged files would only fill the terminal the
    // window was started from; TONDOREEL_VERBOSE=1 lets them through for diagnosis.
    if (std::getenv("TONDOREEL_VERBOSE") == nullptr) {
        tondoreel::silence_decoder_logging();
    } else {
        tondoreel::show_decoder_errors();
    }
    QApplication app(argc, argv);  // Qt takes its own options; the program defines none
    tondoreel::configure_application();

    tondoreel::MainWindow window;
    tondoreel::queue_command_line_files(window);
    window.show();
    const int status = QApplication::exec();  // ends once the last window has closed
    // A thread given up on (a reading of a hung share) must not meet the libraries being taken
    // apart; the window has nothing left to write.
    tondoreel::end_process_if_threads_given_up(status);
    return status;
}
