/*
 * Offers one palette file as a URL, as text and as PNG data: the base class stores the first two,
 * and the overrides add the third, read from disk on request.
 */
#include "gui/palette_drag.h"

#include <QFile>
#include <QUrl>

namespace tondoreel {

PaletteMimeData::PaletteMimeData(const QString& palette_path) : _palette_path(palette_path) {
    setUrls({QUrl::fromLocalFile(palette_path)});
    setText(palette_path);
}

QStringList PaletteMimeData::formats() const {
    return QMimeData::formats() << QString::fromLatin1(PNG_MIME_TYPE);
}

// Must agree with formats(): the base class was never given PNG data, so alone it would deny
// having the type.
bool PaletteMimeData::hasFormat(const QString& mime_type) const {
    return mime_type == QLatin1String(PNG_MIME_TYPE) || QMimeData::hasFormat(mime_type);
}

QVariant PaletteMimeData::retrieveData(const QString& mime_type, QMetaType type) const {
    if (mime_type != QLatin1String(PNG_MIME_TYPE)) {
        return QMimeData::retrieveData(mime_type, type);
    }
    QFile file(_palette_path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};  // moved or deleted since it was made: the drop gets no image
    }
    return file.readAll();
}

}  // namespace tondoreel
