#include "gui/application.h"

#include <QApplication>

namespace tondoreel {

void configure_application() {
    QApplication::setApplicationName(QStringLiteral("Tondoreel Pro"));
    QApplication::setOrganizationName(QStringLiteral("Tondoreel"));
    QApplication::setStyle(QStringLiteral("Fusion"));
}

}  // namespace tondoreel
