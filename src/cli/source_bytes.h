#pragma once

#include <QByteArray>
#include <QString>

namespace tondoreel {

// The whole content of a file the command reads its input from (a name list, colour lines):
// `source` names the file, "-" standing for standard input.
struct SourceBytes {
    QByteArray bytes;
    QString error;  // the system's reason when the file could not be read
};

SourceBytes read_source(const QString& source);

}  // namespace tondoreel
