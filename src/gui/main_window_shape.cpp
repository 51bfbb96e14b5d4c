// The palette's shape: the disc, or the strip of bands from left to right. It sits at the right
// end of the profile's description line, where the settings have room to spare: the columns
// above keep their places, the CPU row its width and the window its height.
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSizePolicy>

#include "gui/main_window.h"

namespace tondoreel {

namespace {

// The items in the order of their shapes; the disc, every earlier palette's shape, first.
constexpr PaletteShape SHAPE_ITEMS[] = {PaletteShape::DISC, PaletteShape::STRIP};

}  // namespace

QHBoxLayout* MainWindow::_description_and_shape_row() {
    shape_combo = new QComboBox;
    shape_combo->setObjectName("shape_combo");
    shape_combo->addItems({QStringLiteral("Disc"), QStringLiteral("Strip")});
    shape_combo->setCurrentIndex(0);
    shape_combo->setToolTip(
        QStringLiteral("Strip: one band per wedge from left to right, a quarter as high as "
                       "wide, saved as \u2026_strip.png beside the disc's file"));
    // As tall as the description line makes the row, not taller, so that no other widget of
    // the window moves or shrinks.
    shape_combo->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    connect(shape_combo, &QComboBox::currentIndexChanged, this, &MainWindow::_shape_changed);

    auto* caption = new QLabel(QStringLiteral("Shape:"));
    caption->setObjectName("shape_label");

    auto* row = new QHBoxLayout;
    row->setObjectName("description_row");
    row->addWidget(profile_desc);
    row->addStretch();
    row->addWidget(caption);
    row->addWidget(shape_combo);
    return row;
}

// A strip covers its whole image: it has no background for "Transparent" to change, which is
// greyed out while a strip is chosen, its tick kept for the next disc.
void MainWindow::_shape_changed(int index) {
    transparent_check->setEnabled(SHAPE_ITEMS[index] == PaletteShape::DISC);
}

PaletteShape MainWindow::_get_palette_shape() const {
    return SHAPE_ITEMS[shape_combo->currentIndex()];
}

}  // namespace tondoreel
