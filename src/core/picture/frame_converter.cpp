/*
 * Maps a colour reading to the maker of its converter; only the two colour-managed readings need
 * the stream's colour and the thumbnail side.
 */
#include "core/picture/frame_converter.h"

namespace tondoreel {

std::unique_ptr<FrameConverter> make_frame_converter(ColorReading reading, const StreamColor& color,
                                                     int thumbnail_side) {
    switch (reading) {
        case ColorReading::tone_mapped:
            return make_tone_map_converter(color, thumbnail_side);
        case ColorReading::shown:
            return make_shown_color_converter(color, thumbnail_side);
        case ColorReading::plain:
            break;
    }
    // Placed after the switch so that a value matching no case still returns a converter.
    return make_plain_converter();
}

}  // namespace tondoreel
