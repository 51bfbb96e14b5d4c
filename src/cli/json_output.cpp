/*
 * Composes the complete output line for each outcome of a video: colours known, palette skipped,
 * or failure. Each function starts its own JsonLine, adds the video's name first and returns the
 * closed line; nothing is printed or kept here. Key order is simply the order of the add() calls.
 */
#include "json_output.h"

namespace tondoreel {

QByteArray json_result_line(const QString& video, ProfileType profile,
                            const std::optional<QString>& output, const WedgeColors& colors,
                            const ExtractionReport* report, std::optional<std::uint64_t> seed,
                            ColorReading reading, const std::optional<TimeSpan>& range,
                            const std::optional<VideoRect>& crop) {
    JsonLine line;
    line.add(json_key::VIDEO, json_string(video)).add(json_key::PROFILE, json_profile(profile));
    // Tests whether a seed is present, not its value, so a seed of 0 is still written. The
    // unsigned type keeps seeds above 2^63 - 1 from turning negative.
    if (seed) {
        line.add(json_key::SEED, QByteArray::number(static_cast<qulonglong>(*seed)));
    }
    // Absent for the plain reading, so that every SDR video's line stays as it always was.
    if (reading != ColorReading::plain) {
        const std::string_view name = reading_name(reading);
        line.add(json_key::READING,
                 json_string(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))));
    }
    // Absent unless asked for, as the reading is.
    if (range) {
        // Joined by hand because json_numbers takes whole numbers only: 12.5 to 20 gives
        // [12.5,20].
        line.add(json_key::RANGE,
                 '[' + json_seconds(range->begin) + ',' + json_seconds(range->end) + ']');
    }
    if (crop) {
        line.add(json_key::CROP, json_numbers({crop->x, crop->y, crop->width, crop->height}));
    }
    // The key is written even without an image, as a bare null that a reader can tell from a path.
    line.add(json_key::OUTPUT, output ? json_string(*output) : QByteArray("null"));
    if (report) {
        line.add(json_key::FRAMES_PLANNED, QByteArray::number(report->frames_planned))
            .add(json_key::FRAMES_READ, QByteArray::number(report->frames_read))
            .add(json_key::EMPTY_WEDGES, json_numbers(report->empty_wedges));
    }
    return line.add(json_key::COLORS, json_colors(colors)).finished();
}

// The literal true goes in unquoted; through json_string it would become a text. The line carries
// no colours.
QByteArray json_skipped_line(const QString& video, ProfileType profile, const QString& output) {
    return JsonLine()
        .add(json_key::VIDEO, json_string(video))
        .add(json_key::PROFILE, json_profile(profile))
        .add(json_key::OUTPUT, json_string(output))
        .add(json_key::SKIPPED, "true")
        .finished();
}

QByteArray json_error_line(const QString& video, const QString& message) {
    return JsonLine()
        .add(json_key::VIDEO, json_string(video))
        .add(json_key::ERROR, json_string(message))
        .finished();
}

}  // namespace tondoreel
