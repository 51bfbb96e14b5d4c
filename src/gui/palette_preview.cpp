/*
 * Builds the text of a row's preview and shows it under a large disc in a floating frame near the
 * pointer. The constructor sets up the frame and its two labels once; each show_palette() call
 * redraws the disc for the target screen, replaces the text, resizes the frame and then places it.
 * The text is composed separately by palette_preview_text() and passed in by the caller.
 */
#include "gui/palette_preview.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "gui/palette_disc.h"

namespace tondoreel {

namespace {

// Away from the pointer, so that the pointer's own shape does not hide the disc's edge.
constexpr int POINTER_GAP = 16;

}  // namespace

QString palette_preview_text(const QString& palette_path, const QString& profile,
                             const QString& warning) {
    // The file's name first, the folder below it: a long folder does not bury the name.
    const qsizetype slash = palette_path.lastIndexOf(u'/');
    // "/v/a.png" gives "a.png" and "in /v". For "/a.png" the slash is at 0, and the minimum of 1
    // keeps "/" as the folder. A path without a slash stands alone.
    QString text = slash < 0 ? palette_path
                             : palette_path.mid(slash + 1) + QStringLiteral("\nin ") +
                                   palette_path.left(std::max<qsizetype>(slash, 1));
    if (!profile.isEmpty()) {
        text += QStringLiteral("\nProfile: ") + profile;
    }
    if (!warning.isEmpty()) {
        text += QStringLiteral("\n\u26A0\uFE0F ") + warning;
    }
    return text;
}

PalettePreview::PalettePreview(QWidget* parent)
    : QFrame(parent, Qt::ToolTip | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("palette_preview"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::Box);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setAutoFillBackground(true);

    disc_label = new QLabel;
    disc_label->setObjectName(QStringLiteral("palette_preview_disc"));
    disc_label->setFixedSize(SIDE, SIDE);
    disc_label->setAlignment(Qt::AlignCenter);
    text_label = new QLabel;
    text_label->setObjectName(QStringLiteral("palette_preview_text"));
    // A file name may hold characters such as "<" that automatic detection could take for rich
    // text.
    text_label->setTextFormat(Qt::PlainText);
    text_label->setMaximumWidth(2 * SIDE);
    text_label->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(disc_label, 0, Qt::AlignHCenter);
    layout->addWidget(text_label);
}

void PalettePreview::show_palette(const WedgeColors& colors, const QString& text,
                                  const QPoint& global_position) {
    QScreen* screen = QGuiApplication::screenAt(global_position);
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    // Drawn for the pixels of the screen it appears on: sharp at 150 % and 200 % too.
    const qreal ratio = screen != nullptr ? screen->devicePixelRatio() : devicePixelRatioF();
    // Rounded up to whole pixels: at a ratio of 1.25 the side is 320.
    const int pixels = static_cast<int>(std::ceil(SIDE * ratio));
    QPixmap disc = QPixmap::fromImage(palette_disc_image(colors, pixels));
    // Without the ratio those 320 pixels would count as 320 units and be cropped by the label's
    // fixed 256.
    disc.setDevicePixelRatio(ratio);
    disc_label->setPixmap(disc);
    text_label->setText(text);
    // The placement below uses width() and height(), so the frame must first take the size of its
    // new content.
    adjustSize();

    QPoint at = global_position + QPoint(POINTER_GAP, POINTER_GAP);
    if (screen != nullptr) {
        const QRect area = screen->availableGeometry();
        // Past the right or lower edge it goes to the pointer's other side.
        if (at.x() + width() > area.right()) {
            // With the pointer at x 1800, a width of 300 and a right edge at 1919, 1816 + 300 is
            // too far, so x becomes 1484.
            at.setX(global_position.x() - POINTER_GAP - width());
        }
        if (at.y() + height() > area.bottom()) {
            at.setY(global_position.y() - POINTER_GAP - height());
        }
        // The flipped position may lie past the left edge, hence the clamp. std::clamp needs an
        // upper bound no lower than the lower one; the inner max ensures this when the frame is
        // wider than the screen, and the left edge then wins.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    }
    move(at);
    show();
    raise();
}

}  // namespace tondoreel
