#include "gui/drop_zone.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "core/naming/video_extensions.h"
#include "gui/qt_paths.h"
#include "gui/styles.h"

namespace {

QStringList supported_extensions() {
    QStringList extensions;
    for (std::string_view extension : tondoreel::SUPPORTED_EXTENSIONS) {
        extensions << QString::fromLatin1(extension.data(),
                                          static_cast<qsizetype>(extension.size()));
    }
    return extensions;
}

QLabel* centred_label(const QString& name, const QString& text, const char* style) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QString::fromLatin1(style));
    return label;
}

// The local path without a trailing separator, so that a folder's own name is tested.
QString path_without_trailing_separator(const QUrl& url) {
    QString path = url.toLocalFile();
    while (path.size() > 1 && (path.endsWith(u'/') || path.endsWith(u'\\'))) {
        path.chop(1);
    }
    return path;
}

}  // namespace

const QStringList DropZone::SUPPORTED_EXTENSIONS = supported_extensions();

bool DropZone::qualifies(const QUrl& url) {
    if (!url.isLocalFile()) {
        return false;
    }
    return tondoreel::has_supported_extension(
        tondoreel::to_path(path_without_trailing_separator(url)));
}

DropZone::DropZone() {
    setAcceptDrops(true);
    setMinimumHeight(140);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    _setup_ui();
    _update_style(false);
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
        centred_label("formats_label", QStringLiteral("MP4, AVI, MKV, MOV, WMV, FLV, WebM, M4V"),
                      tondoreel::styles::DROP_ZONE_FORMATS);

    layout->addWidget(icon_label);
    layout->addWidget(text_label);
    layout->addWidget(formats_label);
}

void DropZone::_update_style(bool active) {
    setStyleSheet(QString::fromLatin1(active ? tondoreel::styles::DROP_ZONE_HIGHLIGHTED
                                             : tondoreel::styles::DROP_ZONE_IDLE));
}

void DropZone::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        _browse_files();
    }
}

void DropZone::dragEnterEvent(QDragEnterEvent* event) {
    // Qt hands drags to disabled widgets too; a zone disabled for a run takes none.
    if (!isEnabled() || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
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
    _update_style(false);
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    QStringList file_paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (qualifies(url)) {
            file_paths << url.toLocalFile();
        }
    }
    if (file_paths.isEmpty()) {
        event->ignore();
        return;
    }
    emit files_dropped(file_paths);
    event->acceptProposedAction();
}

void DropZone::_browse_files() {
    const QStringList file_paths = QFileDialog::getOpenFileNames(
        this, QStringLiteral("Select Video Files"), QString(),
        QStringLiteral("Video Files (*.mp4 *.avi *.mkv *.mov *.wmv *.flv *.webm *.m4v)"));
    if (!file_paths.isEmpty()) {
        emit files_dropped(file_paths);
    }
}
