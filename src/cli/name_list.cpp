/*
 * Turns a list into names that keep their exact bytes, either streamed from a source or split from
 * bytes already in memory. Only the streamed read bounds a name's length and can fail.
 */
#include "name_list.h"

#include "batch/name_text.h"
#include "source_bytes.h"

namespace tondoreel {

NameList read_name_list(const QString& source, bool null_separated) {
    NameList list;
    const RecordsRead read =
        read_records(source, null_separated ? '\0' : '\n', MAX_LIST_NAME_BYTES,
                     [&list](const QByteArray& name, qint64) {
                         if (!name.isEmpty()) {
                             list.names << exact_text_from_bytes(std::string_view(
                                 name.constData(), static_cast<std::size_t>(name.size())));
                         }
                         // Asks for the next record, so the read goes on until the source ends,
                         // fails or holds an overlong name.
                         return true;
                     });
    // A failure midway drops the names gathered so far: the caller gets the whole list or none.
    if (!read.error.isEmpty()) {
        return {{}, read.error};
    }
    if (read.too_long > 0) {
        return {{},
                QStringLiteral("%1 %2 is longer than %3 bytes")
                    .arg(null_separated ? QStringLiteral("name") : QStringLiteral("line"))
                    .arg(read.too_long)
                    .arg(MAX_LIST_NAME_BYTES)};
    }
    return list;
}

QStringList split_name_list(const QByteArray& bytes, bool null_separated) {
    QStringList names;
    for (const QByteArray& name : bytes.split(null_separated ? '\0' : '\n')) {
        if (!name.isEmpty()) {
            names << exact_text_from_bytes(
                std::string_view(name.constData(), static_cast<std::size_t>(name.size())));
        }
    }
    return names;
}

}  // namespace tondoreel
