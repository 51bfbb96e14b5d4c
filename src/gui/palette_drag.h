#pragma once

#include <QMimeData>
#include <QString>

namespace tondoreel {

// What a finished row carries when it is dragged out of the window: the palette file, as a
// file manager, an image editor or a chat takes a file (its URL), its path as text, and the
// PNG's own bytes for programs that take only image data (read from the file when a drop asks
// for them, not when the drag starts).
class PaletteMimeData : public QMimeData {
    Q_OBJECT

public:
    explicit PaletteMimeData(const QString& palette_path);

    QStringList formats() const override;
    bool hasFormat(const QString& mime_type) const override;

protected:
    QVariant retrieveData(const QString& mime_type, QMetaType type) const override;

private:
    QString _palette_path;
};

inline constexpr char PNG_MIME_TYPE[] = "image/png";

}  // namespace tondoreel
