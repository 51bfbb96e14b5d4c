#include "gui/desktop_actions.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>

namespace tondoreel {

namespace {

// A file manager started on demand answers within this; one that does not is taken for none,
// and the folder is opened instead.
constexpr int FILE_MANAGER_TIMEOUT_MS = 3000;

}  // namespace

DesktopActions system_desktop_actions() {
    const auto open_url = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return DesktopActions{
        .open_url = open_url,
        .show_in_folder =
            [open_url](const QString& path) {
                show_in_folder(path, current_desktop_system(), select_with_freedesktop_file_manager,
                               open_url);
            },
        .copy_text = [](const QString& text) { QGuiApplication::clipboard()->setText(text); },
    };
}

void show_in_folder(const QString& path, DesktopSystem system,
                    const std::function<bool(const QString& path)>& select_in_file_manager,
                    const std::function<bool(const QUrl& url)>& open_url) {
    if (reveal_command(system, path)) {
        reveal_in_file_manager(path);
        return;
    }
    if (select_in_file_manager(path)) {
        return;
    }
    open_url(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

bool select_with_freedesktop_file_manager(const QString& path) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // The files as URIs, and the start-up notification id, which we have none of.
    call << QStringList{QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString()}
         << QString();
    const QDBusMessage reply = bus.call(call, QDBus::Block, FILE_MANAGER_TIMEOUT_MS);
    return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace tondoreel
