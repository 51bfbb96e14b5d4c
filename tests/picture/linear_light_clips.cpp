/*
 * Turns pictures of display light into losslessly coded HDR clips, and SDR clips into such
 * pictures. On the way out each pixel passes through the PQ or HLG curve and the BT.2020 matrix
 * into a raw 10-bit file, which ffmpeg then codes with x265. On the way in ffmpeg writes linear
 * floats to a raw file, which is read back and scaled to cd/m². What sdr_clip_as_light returns can
 * go straight into write_hdr_clip. Both raw files lie beside the clip they belong to and are
 * removed after use.
 */
#include "linear_light_clips.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>

#include "ffmpeg_fixtures.h"

namespace tondoreel::testing {

namespace {

// The standards' curves, written here once more, apart from the code under test.
double pq_encode(double light) {
    constexpr double m1 = 2610.0 / 16384.0, m2 = 2523.0 / 4096.0 * 128.0;
    constexpr double c1 = 3424.0 / 4096.0, c2 = 2413.0 / 4096.0 * 32.0, c3 = 2392.0 / 4096.0 * 32.0;
    // PQ is absolute: 10000 cd/m² gives y = 1, where c1 + c2 equals 1 + c3 and the code is exactly
    // 1. Light of 203 cd/m² gives about 0.58.
    const double y = std::pow(std::clamp(light / 10000.0, 0.0, 1.0), m1);
    return std::pow((c1 + c2 * y) / (1.0 + c3 * y), m2);
}

double hlg_oetf(double scene) {
    constexpr double a = 0.17883277, b = 0.28466892, c = 0.55991073;
    const double e = std::clamp(scene, 0.0, 1.0);
    // The two branches meet at 1/12, where both give 0.5; a scene value of 1 gives 1.
    return e <= 1.0 / 12.0 ? std::sqrt(3.0 * e) : a * std::log(12.0 * e - b) + c;
}

constexpr double KR = 0.2627, KG = 0.6780, KB = 0.0593;  // BT.2020
constexpr double HLG_PEAK = 1000.0, HLG_GAMMA = 1.2;

// Display light to the coded R'G'B' of the curve.
void code_pixel(const float* light, HdrCurve curve, double* coded) {
    if (curve == HdrCurve::pq) {
        for (int c = 0; c < 3; ++c) {
            coded[c] = pq_encode(light[c]);
        }
        return;
    }
    // BT.2100's inverse OOTF: Ys = (Yd / peak)^(1/γ), Es = Ed / (peak Ys^(γ − 1)).
    const double display[3] = {std::clamp<double>(light[0], 0, HLG_PEAK),
                               std::clamp<double>(light[1], 0, HLG_PEAK),
                               std::clamp<double>(light[2], 0, HLG_PEAK)};
    // The weights sum to 1, so for a grey the scene value equals ys: 203 cd/m² gives ys of about
    // 0.265, which the OETF codes as about 0.75.
    const double yd = KR * display[0] + KG * display[1] + KB * display[2];
    const double ys = std::pow(yd / HLG_PEAK, 1.0 / HLG_GAMMA);
    // Black needs its own case: ys = 0 would make the scale infinite, and zero times infinity is
    // not a number.
    const double scale = ys > 0 ? 1.0 / (HLG_PEAK * std::pow(ys, HLG_GAMMA - 1.0)) : 0.0;
    for (int c = 0; c < 3; ++c) {
        // One scale for all three components keeps their ratios. A saturated colour can pass 1
        // here, as blue alone at 1000 cd/m² does with about 1.6, and hlg_oetf clips it.
        coded[c] = hlg_oetf(display[c] * scale);
    }
}

void put(std::ofstream& out, double value) {
    // Clamped before the cast, so that an overshoot stays at the end of the 10-bit range. The low
    // byte goes first, as yuv444p10le expects.
    const auto v = static_cast<std::uint16_t>(std::lround(std::clamp(value, 0.0, 1023.0)));
    out.put(static_cast<char>(v & 0xff));
    out.put(static_cast<char>(v >> 8));
}

}  // namespace

bool write_hdr_clip(const std::filesystem::path& path, const std::vector<LightPicture>& pictures,
                    const HdrCoding& coding) {
    if (pictures.empty()) {
        return false;
    }
    // The first picture sets the size for the whole clip; the others must match it, as the raw
    // file has no headers.
    const int w = pictures.front().width, h = pictures.front().height;
    const std::filesystem::path raw = path.string() + ".yuv";
    {
        // The enclosing block closes the stream, so that all samples are on disk before ffmpeg
        // reads them.
        std::ofstream out(raw, std::ios::binary);
        std::vector<double> planes(static_cast<std::size_t>(w) * h * 3);
        for (const LightPicture& picture : pictures) {
            for (int i = 0; i < w * h; ++i) {
                double rgb[3];
                code_pixel(&picture.rgb[static_cast<std::size_t>(i) * 3], coding.curve, rgb);
                const double y = KR * rgb[0] + KG * rgb[1] + KB * rgb[2];
                // Limited range: luma runs from 64 to 940.
                planes[i] = 64.0 + 876.0 * y;
                // Chroma is centred on 512, which greys get. Pure blue has (1 − KB) / (2 (1 − KB))
                // = 0.5 and so reaches 960.
                planes[static_cast<std::size_t>(w) * h + i] =
                    512.0 + 896.0 * (rgb[2] - y) / (2.0 * (1.0 - KB));
                planes[static_cast<std::size_t>(w) * h * 2 + i] =
                    512.0 + 896.0 * (rgb[0] - y) / (2.0 * (1.0 - KR));
            }
            for (const double v : planes) {
                put(out, v);
            }
        }
    }
    const bool pq = coding.curve == HdrCurve::pq;
    const std::string transfer = pq ? "smpte2084" : "arib-std-b67";
    std::string params =
        "log-level=error:lossless=1:colorprim=bt2020:colormatrix=bt2020nc:transfer=" + transfer;
    // The optionals alone decide whether the tags are written, not the curve. The peak is counted
    // in units of 0.0001 cd/m², so 1000 becomes 10000000.
    if (coding.mastering_peak) {
        params +=
            ":hdr10=1:master-display=G(13250,34500)B(7500,3000)R(34000,16000)"
            "WP(15635,16450)L(" +
            std::to_string(*coding.mastering_peak * 10000) + ",50)";
    }
    if (coding.max_content_light) {
        params += ":max-cll=" + std::to_string(*coding.max_content_light) + ",400";
    }
    // Size, rate and pixel format must be spelled out for raw input. Chroma is halved to 4:2:0
    // before the coder, so lossless holds from there on.
    const bool made = run_ffmpeg({"-f",
                                  "rawvideo",
                                  "-pix_fmt",
                                  "yuv444p10le",
                                  "-s",
                                  std::to_string(w) + "x" + std::to_string(h),
                                  "-r",
                                  std::to_string(coding.fps),
                                  "-i",
                                  raw.string(),
                                  "-vf",
                                  "format=yuv420p10le",
                                  "-c:v",
                                  "libx265",
                                  "-x265-params",
                                  params,
                                  "-color_primaries",
                                  "bt2020",
                                  "-color_trc",
                                  transfer,
                                  "-colorspace",
                                  "bt2020nc",
                                  "-color_range",
                                  "tv",
                                  path.string()});
    std::filesystem::remove(raw);
    return made;
}

std::vector<LightPicture> sdr_clip_as_light(const std::filesystem::path& clip, int width,
                                            int height, const char* matrix) {
    const std::filesystem::path raw = clip.string() + ".linear";
    if (!run_ffmpeg({"-i", clip.string(), "-vf",
                     std::string("zscale=tin=709:min=") + matrix +
                         ":pin=709:rin=limited:t=linear:p=2020,format=gbrpf32le",
                     "-f", "rawvideo", raw.string()})) {
        return {};
    }
    std::ifstream in(raw, std::ios::binary);
    // Width and height must be the clip's own: the filter doesn't scale, and another size would
    // cut the stream at the wrong places.
    const std::size_t plane = static_cast<std::size_t>(width) * height;
    std::vector<float> gbr(plane * 3);
    std::vector<LightPicture> pictures;
    // Reads one whole picture at a time; the end of the file or an incomplete last picture ends
    // the loop.
    while (in.read(reinterpret_cast<char*>(gbr.data()),
                   static_cast<std::streamsize>(gbr.size() * sizeof(float)))) {
        LightPicture p{width, height, std::vector<float>(plane * 3)};
        for (std::size_t i = 0; i < plane; ++i) {
            // gbrpf32le keeps green, blue and red planes, in that order.
            p.rgb[i * 3] = gbr[plane * 2 + i] * 203.0F;
            // Linear 1.0 is SDR white, so it lands at 203 cd/m².
            p.rgb[i * 3 + 1] = gbr[i] * 203.0F;
            p.rgb[i * 3 + 2] = gbr[plane + i] * 203.0F;
        }
        pictures.push_back(std::move(p));
    }
    // Closed first, because some platforms refuse to remove an open file.
    in.close();
    std::filesystem::remove(raw);
    return pictures;
}

}  // namespace tondoreel::testing
