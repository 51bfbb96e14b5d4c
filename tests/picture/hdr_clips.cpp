#include "hdr_clips.h"

#include <string>
#include <vector>

#include "ffmpeg_fixtures.h"

namespace tondoreel::testing {

namespace {

// ST 2086 of a 1000 cd/m² BT.2020 mastering display, and content light levels, in x265's and
// the container's notation.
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
    return run_ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=320x180:r=10:d=3", "-vf",
                       "hue=s=0.6,format=yuv420p", "-c:v", "libx264", "-qp", "0", "-colorspace",
                       "smpte170m", "-color_primaries", "bt709", "-color_trc", "bt709",
                       path.string()});
}

void make_hdr_rendition(const std::filesystem::path& master, const std::filesystem::path& path,
                        const Rendition& rendition) {
    const std::string transfer = rendition.curve == HdrCurve::pq ? "smpte2084" : "arib-std-b67";
    // zimg takes linear 1.0 to `npl` cd/m² on the way out: SDR white to reference white.
    const std::string filter =
        "zscale=tin=709:min=170m:pin=709:rin=limited:t=linear:p=709,format=gbrpf32le,"
        "zscale=p=2020:t=" +
        transfer + ":m=2020_ncl:r=limited:npl=203,format=yuv420p10le";
    std::vector<std::string> args = {"-i", master.string(), "-vf", filter};
    const std::vector<std::string> coding = encoder_args(rendition);
    args.insert(args.end(), coding.begin(), coding.end());
    args.push_back(path.string());
    run_ffmpeg(args);
}

std::filesystem::path rendition_path(const std::filesystem::path& folder, const Rendition& r) {
    return folder / (std::string(r.name) + "." + r.container);
}

}  // namespace tondoreel::testing
