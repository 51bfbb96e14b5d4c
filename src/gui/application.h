#pragma once

#include <QStringList>

class QWidget;

namespace tondoreel {

class MainWindow;

// Names the running application and its maker, gives its windows the launcher's icon, and draws
// every widget in Qt's "Fusion" style. Call once, right after the application object has been
// created.
void configure_application();

// Queues the files named on the command line, which is how the launcher's "Open With" hands
// them over: what Qt has left of the arguments after taking its own options, in their order,
// each taken exactly as if it had been dropped on the window's drop zone.
void queue_command_line_files(MainWindow& window);

// The files named on the command line (what Qt has left of the arguments), each made absolute
// against the current folder, as they are handed to a window already open.
QStringList command_line_files();

// Brings the window up in front of the others: out of the task bar if minimised, raised, and
// given the keyboard, as far as the desktop lets a program do that.
void bring_to_front(QWidget& window);

}  // namespace tondoreel
