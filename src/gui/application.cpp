#include "gui/application.h"

#include <QApplication>

#include "tondoreel_version.h"

namespace tondoreel {

void configure_application() {
    QApplication::setApplicationName(QStringLiteral("Tondoreel Pro"));
    QApplication::setApplicationVersion(QString::fromLatin1(VERSION));
    QApplication::setOrganizationName(QStringLiteral("Tondoreel"));
    QApplication::setStyle(QStringLiteral("Fusion"));
}

}  // namespace tondoreel
