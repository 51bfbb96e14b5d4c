/*
 * Turns dropped, browsed or passed-in files into lists of local paths, each list sent out in one
 * `files_dropped` signal. URLs go through `take_urls`, which keeps those that `qualifies` accepts;
 * the dialog's picks are emitted as they come, narrowed by its name filter. Both rest on the same
 * `VIDEO_FORMATS` table, as do the texts on the zone. An accepted drag switches the zone to its
 * highlighted style, and the leave or drop that ends it switches back.
 */
#include "gui/drop_zone.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "batch/name_text.h"
#include "core/naming/video_extensions.h"
#include "gui/styles.h"

namespace {

QString latin1(std::string_view text) {
    // A string_view need not end in a null character, so the length goes along.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QStringList supported_extensions() {
    QStringList extensions;
    for (const tondoreel::VideoFormat& format : tondoreel::VIDEO_FORMATS) {
        extensions << latin1(format.extension);
    }
    return extensions;
}

// "MP4, AVI, ...": the formats' names, for the zone's smallest line.
QString formats_text() {
    QStringList labels;
    for (const tondoreel::VideoFormat& format : tondoreel::VIDEO_FORMATS) {
        labels << latin1(format.label);
    }
    return labels.join(QStringLiteral(", "));
}

// "Video Files (*.mp4 *.avi ...)": the open dialog's filter.
QString dialog_filter() {
    QStringList patterns;
    for (const tondoreel::VideoFormat& format : tondoreel::VIDEO_FORMATS) {
        // The extension brings its own dot: ".mp4" becomes "*.mp4".
        patterns << u'*' + latin1(format.extension);
    }
    return QStringLiteral("Video Files (") + patterns.join(u' ') + u')';
}

// The label starts without a parent; adding it to the zone's layout makes the zone its owner.
QLabel* centred_label(const QString& name, const QString& text, const char* style) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QString::fromLatin1(style));
    return label;
}

}  // namespace

const QStringList DropZone::SUPPORTED_EXTENSIONS = supported_extensions();

bool DropZone::qualifies(const QUrl& url) {
    if (!url.isLocalFile()) {
        return false;
    }
    // A folder dragged as "Trip.mov/" is tested by its own name: the test ignores trailing
    // separators.
    return tondoreel::has_supported_extension(tondoreel::display_path(url.toLocalFile()));
}

DropZone::DropZone() {
    setAcceptDrops(true);
    setMinimumHeight(140);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    _setup_ui();
    _update_style(false);
    setAccessibleName(QStringLiteral("Add video files"));
    setAccessibleDescription(
        QStringLiteral("Drop video files here, or press Enter or Space to choose them (%1).")
            .arg(formats_text()));
}

void DropZone::_setup_ui() {
    auto* layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);

    icon_label = centred_label("icon_label", QStringLiteral("\U0001F3AC"),
                               tondoreel::styles::DROP_ZONE_ICON);
    text_label = centred_label("text_label",
                               QStringLiteral("Drag & Drop Video Files Here\nor click to browse"),
                               tondoreel::styles::DROP_ZONE_TEXT);
    formats_label =
        centred_label("formats_label", formats_text(), tondoreel::styles::DROP_ZONE_FORMATS);

    layout->addWidget(icon_label);
    layout->addWidget(text_label);
    layout->addWidget(formats_label);
}

void DropZone::_update_style(bool active) {
    setStyleSheet(QString::fromLatin1(active ? tondoreel::styles::DROP_ZONE_HIGHLIGHTED
                                             : tondoreel::styles::DROP_ZONE_IDLE));
}

// No test for a disabled zone is needed, as Qt delivers no mouse presses to disabled widgets. A
// click on one of the labels arrives here too, because a plain label leaves it to its parent.
void DropZone::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        _browse_files();
    }
}

void DropZone::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Enter on the numeric pad carries KeypadModifier, so testing for no modifier alone would miss
    // it. Combinations such as Ctrl+Enter go on to the base class.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            open_file_dialog();
            event->accept();
            return;
        }
    }
    QFrame::keyPressEvent(event);
}

// The zone's looks are its style sheets'; the keyboard's focus is drawn over them, inside the
// dashed border, so that the zone shows where Enter goes.
void DropZone::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (!hasFocus()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(palette().color(QPalette::Highlight), 2);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Five pixels in on each side: a 300 x 140 zone gets a 290 x 130 outline. The pen, 2 wide, is
    // centred on that line and covers 4 to 6 pixels from the edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(5, 5, -5, -5), 7, 7);
}

void DropZone::open_file_dialog() {
    // Callers other than the zone's own events reach this as well, so the disabled state has to be
    // tested here.
    if (isEnabled()) {
        _browse_files();
    }
}

void DropZone::dragEnterEvent(QDragEnterEvent* event) {
    // Qt hands drags to disabled widgets too; a zone disabled for a run takes none.
    if (!isEnabled() || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    // One qualifying URL is enough to accept the whole drag; the drop sorts out the rest. With
    // "a.mp4" and "notes.txt" the drag is accepted and only "a.mp4" is handed on.
    for (const QUrl& url : event->mimeData()->urls()) {
        if (qualifies(url)) {
            event->acceptProposedAction();
            _update_style(true);
            return;
        }
    }
    event->ignore();
}

void DropZone::dragLeaveEvent(QDragLeaveEvent* /*event*/) {
    _update_style(false);
}

void DropZone::dropEvent(QDropEvent* event) {
    // A drop is not followed by a leave event, so the highlight is cleared here, ahead of the
    // early returns.
    _update_style(false);
    // The zone may have been disabled after the drag entered it, so the state is tested again.
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    if (!take_urls(event->mimeData()->urls())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

bool DropZone::take_urls(const QList<QUrl>& urls) {
    QStringList file_paths;
    for (const QUrl& url : urls) {
        if (qualifies(url)) {
            file_paths << url.toLocalFile();
        }
    }
    // With nothing left no signal goes out, so receivers never get an empty list from here.
    if (file_paths.isEmpty()) {
        return false;
    }
    emit files_dropped(file_paths);
    return true;
}

void DropZone::_browse_files() {
    // Blocks until the dialog closes; cancelling gives an empty list, and then nothing is emitted.
    const QStringList file_paths = QFileDialog::getOpenFileNames(
        this, QStringLiteral("Select Video Files"), QString(), dialog_filter());
    if (!file_paths.isEmpty()) {
        emit files_dropped(file_paths);
    }
}
