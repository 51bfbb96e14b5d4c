/*
 * Turns an extraction's report into one line for people: first how many planned frames were not
 * read, then which wedges stayed black, if there are some, with neighbouring numbers collapsed
 * into ranges.
 */
#include "batch/extraction_warning.h"

#include <QStringList>
#include <cstddef>

namespace tondoreel {

namespace {

const QChar EN_DASH(0x2013);

// Ascending wedge numbers as collapsed ranges: {3, 56, 57, 58} gives "3, 56–58".
QString wedge_ranges(const std::vector<int>& wedges) {
    QStringList parts;
    std::size_t i = 0;
    while (i < wedges.size()) {
        std::size_t last = i;
        while (last + 1 < wedges.size() && wedges[last + 1] == wedges[last] + 1) {
            ++last;
        }
        // A run of one prints alone, while two neighbours already form a range: {4, 5} gives
        // "4–5".
        parts << (last == i ? QString::number(wedges[i])
                            : QString::number(wedges[i]) + EN_DASH + QString::number(wedges[last]));
        i = last + 1;
    }
    return parts.join(QStringLiteral(", "));
}

}  // namespace

QString extraction_warning(const ExtractionReport& report) {
    if (report.all_frames_read()) {
        return {};
    }
    const std::int64_t missing = report.frames_planned - report.frames_read;
    QString text = QStringLiteral("%1 of %2 planned frames could not be read")
                       .arg(missing)
                       .arg(report.frames_planned);
    // Frames can be missing without leaving a wedge empty; the text then ends after the count.
    if (report.empty_wedges.size() == 1) {
        text += QStringLiteral("; wedge %1 is black").arg(report.empty_wedges.front());
    } else if (!report.empty_wedges.empty()) {
        text += QStringLiteral("; wedges %1 are black").arg(wedge_ranges(report.empty_wedges));
    }
    return text;
}

}  // namespace tondoreel
