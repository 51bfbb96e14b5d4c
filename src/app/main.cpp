#include <QApplication>

#include "gui/application.h"
#include "gui/main_window.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);  // Qt takes its own options; the program defines none
    tondoreel::configure_application();

    tondoreel::MainWindow window;
    window.show();
    return QApplication::exec();  // ends once the last window has closed
}
