/*
 * Turns a desktop system into a button text and a file manager command, and runs that command for
 * a saved file. The system is fixed at compile time but handed to the label and command functions
 * as a parameter, so either can be asked about any system on any build.
 */
#include "gui/reveal.h"

#include <QProcess>

namespace tondoreel {

DesktopSystem current_desktop_system() {
#if defined(Q_OS_MACOS)
    return DesktopSystem::MACOS;
#elif defined(Q_OS_WIN)
    return DesktopSystem::WINDOWS;
#else
    return DesktopSystem::OTHER;
#endif
}

QString reveal_button_label(DesktopSystem system) {
    return system == DesktopSystem::MACOS ? QStringLiteral("Show in Finder")
                                          : QStringLiteral("Show in Explorer");
}

std::optional<RevealCommand> reveal_command(DesktopSystem system, const QString& path) {
    switch (system) {
        case DesktopSystem::MACOS:
            // With -R, open selects the file in Finder instead of opening it.
            return RevealCommand{"open", {"-R", path}};
        case DesktopSystem::WINDOWS:
            return RevealCommand{"explorer", {"/select,", path}};
        case DesktopSystem::OTHER:
            return std::nullopt;
    }
    return std::nullopt;
}

void reveal_in_file_manager(const QString& path) {
    const auto command = reveal_command(current_desktop_system(), path);
    if (command) {
        // A program that cannot be started, or that fails, changes nothing for the run.
        QProcess::execute(command->program, command->arguments);
    }
}

}  // namespace tondoreel
