#pragma once

#include <QFrame>
#include <QString>

#include "batch/wedge_colors.h"

class QLabel;

namespace tondoreel {

// The palette of a finished row shown large while the pointer rests on the row, with the
// palette file's path, the profile that made it and, for a palette made from fewer frames
// than planned, why some wedges are black: a look at the result without opening a viewer.
// It floats above the window like a tooltip and takes neither focus nor clicks.
class PalettePreview : public QFrame {
    Q_OBJECT

public:
    // The disc's side in device-independent pixels; drawn at the screen's own density.
    static constexpr int SIDE = 256;

    explicit PalettePreview(QWidget* parent);

    // Shows the palette near `global_position` (the pointer), kept on its screen.
    void show_palette(const WedgeColors& colors, const QString& text,
                      const QPoint& global_position);

    QLabel* disc_label = nullptr;
    QLabel* text_label = nullptr;
};

// The preview's lines: the palette file, its profile, and a warning when there is one.
QString palette_preview_text(const QString& palette_path, const QString& profile,
                             const QString& warning);

}  // namespace tondoreel
