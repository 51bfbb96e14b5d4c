#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace tondoreel {

// The desktop systems whose file manager the window knows how to call.
enum class DesktopSystem { MACOS, WINDOWS, OTHER };

DesktopSystem current_desktop_system();

// "Show in Finder" on macOS, "Show in Explorer" everywhere else.
QString reveal_button_label(DesktopSystem system);

// A program and its arguments, each passed to the program as one argument, never via a shell.
struct RevealCommand {
    QString program;
    QStringList arguments;
};

// The command that selects `path` in the system's file manager; none where there is none.
std::optional<RevealCommand> reveal_command(DesktopSystem system, const QString& path);

// Starts the file manager directly on this system and waits for it; its exit status is of no
// interest. Does nothing on systems without a known file manager.
void reveal_in_file_manager(const QString& path);

}  // namespace tondoreel
