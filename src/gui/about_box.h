#pragma once

#include <QString>

class QWidget;

namespace tondoreel {

// What the About box says: the program and its full version, what it does, and the versions
// of the libraries it runs on (those it was built with and, for Qt, the one it found).
QString about_text();

// The About box, modal over `parent`.
void show_about_box(QWidget* parent);

}  // namespace tondoreel
