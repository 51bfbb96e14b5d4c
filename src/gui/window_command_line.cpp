/*
 * Scans the command line for a help or version request and supplies the texts for both. The scan
 * only classifies: it neither collects file names nor rejects unknown options, and it needs no
 * application object.
 */
#include "gui/window_command_line.h"

#include <cstring>

#include "tondoreel_version.h"

namespace tondoreel {

WindowRequest read_window_request(int argc, const char* const* argv) {
    // Starts at 1 because argv[0] is conventionally the program's name. The first match decides:
    // "-v -h" asks for the version, while "-- -h" opens a window.
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--") == 0) {
            break;  // file names from here on, whatever they look like
        }
        if (std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0) {
            return WindowRequest::PRINT_HELP;
        }
        // Whole arguments are compared, so a combined "-hv" matches neither option and the scan
        // moves on.
        if (std::strcmp(argument, "-v") == 0 || std::strcmp(argument, "--version") == 0) {
            return WindowRequest::PRINT_VERSION;
        }
    }
    // Also the result for an empty command line.
    return WindowRequest::OPEN_WINDOW;
}

QString window_help_text() {
    return QStringLiteral(
        "Usage: tondoreel-pro [options] [VIDEO...]\n"
        "Opens the Tondoreel Pro window, which turns videos into circular colour-timeline\n"
        "palettes (PNG images), and queues the videos named, as if they had been dropped on\n"
        "it. When a window of this desktop session is already open, the videos are queued\n"
        "there instead and that window is raised; during a run they are queued when it ends.\n"
        "\n"
        "Options:\n"
        "  -h, --help     Displays this help.\n"
        "  -v, --version  Displays version information.\n"
        "  --             Every later argument names a file.\n"
        "\n"
        "Qt's own options are taken too (-platform, -reverse, ...). The tondoreel command\n"
        "runs the same pipeline in a terminal.\n");
}

QString window_version_text() {
    return QStringLiteral("tondoreel-pro %1\n").arg(QString::fromLatin1(VERSION));
}

}  // namespace tondoreel
