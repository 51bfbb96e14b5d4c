#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "batch/given_up_threads.h"
#include "core/video/decoder_log.h"
#include "gui/application.h"
#include "gui/main_window.h"
#include "gui/single_instance.h"
#include "gui/window_command_line.h"

namespace {

// The help or the version, on standard output; a terminal needs no display for either.
int print(const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    const bool written = std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()),
                                     stdout) == static_cast<std::size_t>(bytes.size());
    return written && std::fflush(stdout) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}

}  // namespace

int main(int argc, char* argv[]) {
    switch (tondoreel::read_window_request(argc, argv)) {
        case tondoreel::WindowRequest::PRINT_HELP:
            return print(tondoreel::window_help_text());
        case tondoreel::WindowRequest::PRINT_VERSION:
            return print(tondoreel::window_version_text());
        case tondoreel::WindowRequest::OPEN_WINDOW:
            break;
    }
    // The video libraries' own warnings about damaged files would only fill the terminal the
    // window was started from; TONDOREEL_VERBOSE=1 lets them through for diagnosis.
    if (std::getenv("TONDOREEL_VERBOSE") == nullptr) {
        tondoreel::silence_decoder_logging();
    } else {
        tondoreel::show_decoder_errors();
    }
    QApplication app(argc, argv);  // Qt takes its own options
    tondoreel::configure_application();

    // A second "Open With" hands its files to the window already open and ends here.
    tondoreel::SingleInstance instance(tondoreel::instance_socket_path());
    if (instance.start(tondoreel::command_line_files()) ==
        tondoreel::SingleInstance::Role::HANDED_OVER) {
        return EXIT_SUCCESS;
    }

    tondoreel::MainWindow window;
    QObject::connect(&instance, &tondoreel::SingleInstance::files_handed_over, &window,
                     [&window](const QStringList& files) {
                         window.take_handed_over_files(files);
                         tondoreel::bring_to_front(window);
                     });
    tondoreel::queue_command_line_files(window);
    window.show();
    const int status = QApplication::exec();  // ends once the last window has closed
    // A thread given up on (a reading of a hung share) must not meet the libraries being taken
    // apart; the window has nothing left to write.
    tondoreel::end_process_if_threads_given_up(status);
    return status;
}
