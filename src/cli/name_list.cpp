#include "name_list.h"

#include "name_text.h"
#include "source_bytes.h"

namespace tondoreel {

NameList read_name_list(const QString& source, bool null_separated) {
    const SourceBytes read = read_source(source);
    if (!read.error.isEmpty()) {
        return {{}, read.error};
    }
    return {split_name_list(read.bytes, null_separated), {}};
}

QStringList split_name_list(const QByteArray& bytes, bool null_separated) {
    QStringList names;
    for (const QByteArray& name : bytes.split(null_separated ? '\0' : '\n')) {
        if (!name.isEmpty()) {
            names << text_from_bytes(
                std::string_view(name.constData(), static_cast<std::size_t>(name.size())));
        }
    }
    return names;
}

}  // namespace tondoreel
