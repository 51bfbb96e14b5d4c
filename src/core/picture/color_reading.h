#pragma once

#include <string_view>

#include "core/picture/stream_color.h"

namespace tondoreel {

// How a video's decoded pictures become the 8-bit colours the profiles receive.
enum class ColorReading {
    plain,        // the decoder's pictures as the default reading converts them
    tone_mapped,  // HDR (PQ, HLG) brought to SDR BT.709 through linear light
    shown,        // as players show them: the stream's matrix, range and primaries honoured
};

// What the user asked for; the stream decides the rest (choose_reading).
struct ColorRequest {
    bool tone_map_hdr = true;   // HDR streams are tone-mapped unless told not to
    bool shown_colors = false;  // every stream read as players show it
};

// The reading of one stream under a request.
constexpr ColorReading choose_reading(const StreamColor& color, ColorRequest request) {
    if (color.is_hdr() && request.tone_map_hdr) {
        return ColorReading::tone_mapped;
    }
    return request.shown_colors ? ColorReading::shown : ColorReading::plain;
}

// The reading's name as result lines carry it.
constexpr std::string_view reading_name(ColorReading reading) {
    switch (reading) {
        case ColorReading::plain:
            return "plain";
        case ColorReading::tone_mapped:
            return "tone-mapped";
        case ColorReading::shown:
            return "shown";
    }
    return "plain";
}

}  // namespace tondoreel
