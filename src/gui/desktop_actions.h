#pragma once

#include <QString>
#include <QUrl>
#include <functional>

#include "gui/reveal.h"

namespace tondoreel {

// What the window asks of the desktop for a palette: the default program for a file, the
// file manager, the clipboard. The window calls only these, so that a test can take the
// requests down instead of launching anything.
struct DesktopActions {
    // Opens `url` with the desktop's default program; false when none could be started.
    std::function<bool(const QUrl& url)> open_url;
    // Shows the file `path` in its folder, selected where the file manager can do that.
    std::function<void(const QString& path)> show_in_folder;
    // Puts `text` on the clipboard.
    std::function<void(const QString& text)> copy_text;
};

// The desktop's own: QDesktopServices, the file manager of this system, the clipboard.
DesktopActions system_desktop_actions();

// Showing `path` in its folder on `system`: on macOS and Windows as the completion dialog's
// reveal does; elsewhere `select_in_file_manager` first, and when no file manager answers
// that, the folder opened with `open_url`.
void show_in_folder(const QString& path, DesktopSystem system,
                    const std::function<bool(const QString& path)>& select_in_file_manager,
                    const std::function<bool(const QUrl& url)>& open_url);

// Asks the session's file manager to show the file selected, through the freedesktop
// interface (org.freedesktop.FileManager1.ShowItems over D-Bus); false when none answers.
bool select_with_freedesktop_file_manager(const QString& path);

}  // namespace tondoreel
