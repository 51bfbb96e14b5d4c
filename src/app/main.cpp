#include <QApplication>

#include "gui/main_window.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tondoreel Pro"));
    QApplication::setOrganizationName(QStringLiteral("Tondoreel"));
    QApplication::setStyle(QStringLiteral("Fusion"));

    tondoreel::MainWindow window;
    window.show();
    return QApplication::exec();
}
