#pragma once

#include <filesystem>
#include <string>

namespace tondoreel::testing {

// An SDR master: a few seconds of moving colours and gradients at 320 × 180, saturated as films
// are rather than pure primaries (a zero component of a pure BT.709 primary cannot survive
// 10-bit PQ: the rendition's own codes of pure green decode to red at 27 of 255), coded
// losslessly in H.264 with the BT.601 matrix that the plain reading applies, so that its plain
// palette is its true palette. Returns false when ffmpeg is not installed.
bool make_sdr_master(const std::filesystem::path& path);

enum class HdrCurve { pq, hlg };

// How an HDR rendition of a master is coded.
struct Rendition {
    const char* name;
    HdrCurve curve;
    const char* codec;      // "hevc", "vp9" or "av1"
    const char* container;  // file extension: "mp4", "mkv"
    bool mastering_metadata;
};

// Renders `master` into HDR as a colourist's tools do, through linear light: BT.2020
// primaries and matrix, 10-bit, limited range, SDR white at reference white (203 cd/m², PQ
// 58 %, HLG 75 %), with ST 2086 mastering metadata and content light levels when asked. PQ is
// rendered by zimg; HLG by write_hdr_clip (linear_light_clips.h), with the OOTF on luminance.
void make_hdr_rendition(const std::filesystem::path& master, const std::filesystem::path& path,
                        const Rendition& rendition);

// The name of the rendition's file in `folder`.
std::filesystem::path rendition_path(const std::filesystem::path& folder, const Rendition& r);

}  // namespace tondoreel::testing
