// The palette's shape: the disc, or the strip of bands from left to right. A row of its own
// below the CPU row, so the columns above keep their places.
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

#include "gui/main_window.h"
#include "gui/styles.h"

namespace tondoreel {

namespace {

// The items in the order of their shapes; the disc, every earlier palette's shape, first.
constexpr PaletteShape SHAPE_ITEMS[] = {PaletteShape::DISC, PaletteShape::STRIP};

}  // namespace

QHBoxLayout* MainWindow::_build_shape_row() {
    shape_combo = new QComboBox;
    shape_combo->setObjectName("shape_combo");
    shape_combo->addItems({QStringLiteral("Disc"), QStringLiteral("Strip")});
    shape_combo->setCurrentIndex(0);

    auto* hint =
        new QLabel(QStringLiteral("(Strip: one band per wedge, left to right, a "
                                  "quarter as high as wide; named …_strip.png)"));
    hint->setObjectName("shape_hint");
    hint->setStyleSheet(QString::fromLatin1(styles::CPU_HINT));

    auto* row = new QHBoxLayout;
    row->setObjectName("shape_row");
    row->addWidget(new QLabel(QStringLiteral("Shape:")));
    row->addWidget(shape_combo);
    row->addWidget(hint);
    row->addStretch();
    return row;
}

PaletteShape MainWindow::_get_palette_shape() const {
    return SHAPE_ITEMS[shape_combo->currentIndex()];
}

}  // namespace tondoreel
