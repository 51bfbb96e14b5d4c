#include "gui/qt_paths.h"

#include <QFile>

namespace tondoreel {

std::filesystem::path to_path(const QString& text) {
#ifdef Q_OS_WIN
    return std::filesystem::path(text.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(text).toStdString());
#endif
}

QString to_qstring(const std::filesystem::path& path) {
#ifdef Q_OS_WIN
    return QString::fromStdWString(path.native());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

QString file_name_of(const std::filesystem::path& path) {
    if (path.has_filename()) {
        return to_qstring(path.filename());
    }
    // "dir/" has an empty last element; the name is the one before the separator.
    return to_qstring(path.parent_path().filename());
}

}  // namespace tondoreel
