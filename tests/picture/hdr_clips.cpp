#include "hdr_clips.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "ffmpeg_fixtures.h"
#include "linear_light_clips.h"

namespace tondoreel::testing {

namespace {

// ST 2086 of a 1000 cd/m² BT.2020 mastering display, and content light levels, in x265's and
// the container's notation.
constexpr int MASTER_WIDTH = 320;
constexpr int MASTER_HEIGHT = 180;
constexpr int MASTER_FPS = 10;

constexpr const char* MASTER_DISPLAY =
    "G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(10000000,1)";

std::vector<std::string> encoder_args(const Rendition& r) {
    const bool pq = r.curve == HdrCurve::pq;
    const std::string transfer = pq ? "smpte2084" : "arib-std-b67";
    std::vector<std::string> args = {"-color_primaries", "bt2020",   "-color_trc",   transfer,
                                     "-colorspace",      "bt2020nc", "-color_range", "tv"};
    const std::string codec = r.codec;
    if (codec == "hevc") {
        std::string params =
            "lossless=1:colorprim=bt2020:colormatrix=bt2020nc:transfer=" + transfer;
        if (r.mastering_metadata) {
            params +=
                std::string(":hdr10=1:master-display=") + MASTER_DISPLAY + ":max-cll=1000,400";
        }
        args.insert(args.end(), {"-c:v", "libx265", "-x265-params", params});
    } else if (codec == "vp9") {
        args.insert(args.end(), {"-c:v", "libvpx-vp9", "-profile:v", "2", "-lossless", "1"});
    } else {
        args.insert(args.end(), {"-c:v", "libaom-av1", "-crf", "0", "-cpu-used", "8"});
    }
    return args;
}

}  // namespace

bool make_sdr_master(const std::filesystem::path& path) {
    return run_ffmpeg(
        {"-f", "lavfi", "-i",
         "testsrc2=s=" + std::to_string(MASTER_WIDTH) + "x" + std::to_string(MASTER_HEIGHT) +
             ":r=" + std::to_string(MASTER_FPS) + ":d=3",
         "-vf", "hue=s=0.6,format=yuv420p", "-c:v", "libx264", "-qp", "0", "-colorspace",
         "smpte170m", "-color_primaries", "bt709", "-color_trc", "bt709", path.string()});
}

void make_hdr_rendition(const std::filesystem::path& master, const std::filesystem::path& path,
                        const Rendition& rendition) {
    std::vector<std::string> args;
    const std::filesystem::path hlg = path.string() + ".hlg.mkv";
    if (rendition.curve == HdrCurve::pq) {
        // zimg takes linear 1.0 to `npl` cd/m² on the way out: SDR white to reference white.
        const std::string filter =
            "zscale=tin=709:min=170m:pin=709:rin=limited:t=linear:p=709,format=gbrpf32le,"
            "zscale=p=2020:t=smpte2084:m=2020_ncl:r=limited:npl=203,format=yuv420p10le";
        args = {"-i", master.string(), "-vf", filter};
    } else {
        // zimg applies HLG's OOTF to each component; BT.2100 applies it to the luminance, as
        // displays do, so the HLG pictures are coded by our own writer, losslessly, and then
        // coded again losslessly as the rendition asks.
        if (!write_hdr_clip(hlg, sdr_clip_as_light(master, MASTER_WIDTH, MASTER_HEIGHT),
                            {.curve = HdrCurve::hlg,
                             .fps = MASTER_FPS,
                             .mastering_peak = std::nullopt,
                             .max_content_light = std::nullopt})) {
            throw std::runtime_error("Could not write the HLG pictures of " + master.string());
        }
        args = {"-i", hlg.string()};
    }
    const std::vector<std::string> coding = encoder_args(rendition);
    args.insert(args.end(), coding.begin(), coding.end());
    args.push_back(path.string());
    run_ffmpeg(args);
    std::filesystem::remove(hlg);
}

std::filesystem::path rendition_path(const std::filesystem::path& folder, const Rendition& r) {
    return folder / (std::string(r.name) + "." + r.container);
}

}  // namespace tondoreel::testing
