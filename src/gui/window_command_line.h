#pragma once

#include <QString>

namespace tondoreel {

// What the window's command line asks for before any window is made: a window (with the
// files named on it), or only the help or the version printed. Qt's own options (-platform,
// -reverse, ...) are Qt's; every other argument names a file, and after "--" every one does.
enum class WindowRequest { OPEN_WINDOW, PRINT_HELP, PRINT_VERSION };

WindowRequest read_window_request(int argc, const char* const* argv);

// "Usage: tondoreel-pro [options] [VIDEO...]" and what the window does with its files.
QString window_help_text();
// "tondoreel-pro VERSION", as `tondoreel --version` prints its own.
QString window_version_text();

}  // namespace tondoreel
