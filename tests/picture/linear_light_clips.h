#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "hdr_clips.h"

namespace tondoreel::testing {

// One picture of display light in BT.2020's primaries, cd/m², red, green, blue interleaved, row
// by row.
struct LightPicture {
    int width = 0;
    int height = 0;
    std::vector<float> rgb;
};

// How an HDR clip of our own is coded and tagged.
struct HdrCoding {
    HdrCurve curve = HdrCurve::pq;
    int fps = 10;
    // PQ: ST 2086's peak and MaxCLL written into the stream, when given (cd/m²).
    std::optional<int> mastering_peak;
    std::optional<int> max_content_light;
};

// Codes pictures of display light as an HDR clip, written here rather than by a scaler, so that
// HLG is coded as BT.2100 defines it: the inverse of the OOTF of the nominal 1000 cd/m² display
// on the luminance (system gamma 1.2), then the OETF; PQ with the inverse EOTF. BT.2020 matrix,
// limited range, 10-bit 4:2:0, x265 lossless in Matroska. Light above what the signal holds is
// clipped. Returns false when ffmpeg is not installed.
bool write_hdr_clip(const std::filesystem::path& path, const std::vector<LightPicture>& pictures,
                    const HdrCoding& coding);

// The pictures of an SDR clip (BT.709, coded with `matrix`: zimg's name, "170m" or "709") as
// display light with SDR white at reference white (203 cd/m²), as a colourist brings an SDR
// master into HDR; through linear light with zimg. Empty when ffmpeg is not installed.
std::vector<LightPicture> sdr_clip_as_light(const std::filesystem::path& clip, int width,
                                            int height, const char* matrix = "170m");

}  // namespace tondoreel::testing
