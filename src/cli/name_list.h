#pragma once

#include <QString>
#include <QStringList>

namespace tondoreel {

// The names of a --files-from list, in the list's order, as text that keeps every byte
// (name_text.h); or why the list could not be read.
struct NameList {
    QStringList names;
    QString error;
};

// Reads `source` ("-" is standard input). Names end with a newline, or with NUL when
// `null_separated` (then a name may hold newlines); empty names are skipped, nothing else
// is trimmed, since a name may begin or end with spaces.
NameList read_name_list(const QString& source, bool null_separated);

// The names in `bytes`, split as read_name_list does.
QStringList split_name_list(const QByteArray& bytes, bool null_separated);

}  // namespace tondoreel
