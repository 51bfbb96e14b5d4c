#include "batch/path_text.h"

#include <QByteArray>
#include <QFile>

#include "core/naming/path_bytes.h"

namespace tondoreel {

QString path_to_text(const std::filesystem::path& path) {
#ifdef _WIN32
    return QString::fromStdWString(std::filesystem::path(path).make_preferred().native());
#else
    // Qt's own decoding of file names, so that our text matches what QFileInfo and the file
    // dialogs show; std::filesystem's UTF-16 conversion would throw on a stray byte.
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

std::filesystem::path path_from_text(const QString& text) {
#ifdef _WIN32
    return std::filesystem::path(text.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(text).toStdString());
#endif
}

QString file_name_text(const std::filesystem::path& path) {
    return path_to_text(last_component(path));
}

}  // namespace tondoreel
