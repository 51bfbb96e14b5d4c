#include "gui/application.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QList>
#include <QUrl>
#include <QWidget>

#include "gui/drop_zone.h"
#include "gui/main_window.h"
#include "tondoreel_version.h"

namespace tondoreel {

namespace {

// The name under which the launcher, the icon and the metadata are installed.
const QString APP_ID = QStringLiteral("org.tondoreel.TondoreelPro");

}  // namespace

void configure_application() {
    QApplication::setApplicationName(QStringLiteral("Tondoreel Pro"));
    QApplication::setApplicationVersion(QString::fromLatin1(VERSION));
    QApplication::setOrganizationName(QStringLiteral("Tondoreel"));
    // Lets a desktop match the windows to the installed launcher (Wayland names the window's
    // application by it).
    QGuiApplication::setDesktopFileName(APP_ID);
    // The icon the desktop's theme has installed for the launcher, so the title bar and the task
    // switcher show the same one; the copy built into the program stands in where none is
    // installed, as when the program runs from its build folder.
    QApplication::setWindowIcon(QIcon::fromTheme(
        APP_ID, QIcon(QStringLiteral(":/icons/") + APP_ID + QStringLiteral(".svg"))));
    QApplication::setStyle(QStringLiteral("Fusion"));
}

void queue_command_line_files(MainWindow& window) {
    QList<QUrl> urls;
    for (const QString& path : command_line_files()) {
        urls << QUrl::fromLocalFile(path);
    }
    window.drop_zone->take_urls(urls);
}

QStringList command_line_files() {
    QStringList files;
    for (const QString& argument : QCoreApplication::arguments().mid(1)) {
        // A file manager names each file by its full path; a relative one typed in a terminal
        // means the file in the current folder, as a drop from there would.
        files << (argument.isEmpty() ? argument : QFileInfo(argument).absoluteFilePath());
    }
    return files;
}

void bring_to_front(QWidget& window) {
    if (window.isMinimized()) {
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    }
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace tondoreel
