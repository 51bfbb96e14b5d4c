/*
 * Parses the K/N text of a shard in two steps: a pattern settles the form, then a comparison
 * settles the range.
 */
#include "input_shard.h"

#include <QRegularExpression>

namespace tondoreel {

std::optional<InputShard> shard_from_text(const QString& text) {
    // Nine digits at most, so the largest number, 999999999, still fits an int and toInt cannot
    // overflow.
    static const QRegularExpression FORM(QStringLiteral("^([0-9]{1,9})/([0-9]{1,9})$"));
    const QRegularExpressionMatch match = FORM.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const InputShard shard{match.captured(1).toInt(), match.captured(2).toInt()};
    if (shard.index < 1 || shard.index > shard.count) {
        return std::nullopt;
    }
    return shard;
}

}  // namespace tondoreel
