#pragma once

namespace tondoreel {

// Names the running application and its maker, and draws every widget in Qt's "Fusion" style.
// Call once, right after the application object has been created.
void configure_application();

}  // namespace tondoreel
