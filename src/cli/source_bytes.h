#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace tondoreel {

// How a read of records went.
struct RecordsRead {
    QString error;        // the system's reason when the file could not be read
    qint64 too_long = 0;  // the number of the first record over the bound; 0: none was
};

// Reads `source` ("-" is standard input) as a stream of records, each ending with `separator`
// (the last one may end with the file), and hands each one that is not empty to `take` with its
// number, counted from 1; `take` answers false to end the read there. A record longer than
// `max_bytes` ends the read too, so that an endless or hostile file (/dev/zero, one name of a
// gigabyte) costs no more memory than that bound, whatever its size.
RecordsRead read_records(const QString& source, char separator, qsizetype max_bytes,
                         const std::function<bool(const QByteArray& record, qint64 number)>& take);

}  // namespace tondoreel
