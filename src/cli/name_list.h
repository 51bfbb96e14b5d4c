#pragma once

#include <QString>
#include <QStringList>

namespace tondoreel {

// The names of a --files-from list, in the list's order, as text that keeps every byte
// (batch/name_text.h); or why the list could not be read.
struct NameList {
    QStringList names;
    QString error;
};

// The longest name a list may hold: far above any path the system can open (4096 bytes on
// Linux), low enough that a list without separators cannot exhaust memory.
inline constexpr qsizetype MAX_LIST_NAME_BYTES = 65536;

// Reads `source` ("-" is standard input) as it comes, never more than one name at a time.
// Names end with a newline, or with NUL when `null_separated` (then a name may hold newlines);
// empty names are skipped, nothing else is trimmed, since a name may begin or end with spaces.
// A name longer than MAX_LIST_NAME_BYTES refuses the list.
NameList read_name_list(const QString& source, bool null_separated);

// The names in `bytes`, split as read_name_list does.
QStringList split_name_list(const QByteArray& bytes, bool null_separated);

}  // namespace tondoreel
