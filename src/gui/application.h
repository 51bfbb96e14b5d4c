#pragma once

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

}  // namespace tondoreel
