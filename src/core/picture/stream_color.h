#pragma once

#include <optional>

namespace tondoreel {

// How a video stream says its pictures are meant to be shown, as its tags (and the first
// decoded picture, where the tags are silent) give it. The numbers are libavutil's, which are
// the code points of ITU-T H.273, kept as plain integers so that users of this record need no
// FFmpeg header.
struct StreamColor {
    int transfer = 2;   // AVColorTransferCharacteristic; 2: unspecified
    int primaries = 2;  // AVColorPrimaries; 2: unspecified
    int matrix = 2;     // AVColorSpace; 2: unspecified
    int range = 0;      // AVColorRange; 0: unspecified, 1: limited (MPEG), 2: full (JPEG)
    int bit_depth = 8;  // bits per component of the decoded pictures
    int width = 0;
    int height = 0;
    // The profile of the stream's Dolby Vision configuration record, when it has one.
    std::optional<int> dolby_vision_profile;
    // Mastering display's peak and black, and the content's brightest pixel, in cd/m², when
    // tagged, as tagged: stream_peak (stream_peak.h) judges whether they can be true.
    std::optional<double> mastering_peak;
    std::optional<double> mastering_black;
    std::optional<double> max_content_light;

    static constexpr int TRANSFER_PQ = 16;   // SMPTE ST 2084
    static constexpr int TRANSFER_HLG = 18;  // ARIB STD-B67

    constexpr bool is_hdr() const { return transfer == TRANSFER_PQ || transfer == TRANSFER_HLG; }
};

}  // namespace tondoreel
