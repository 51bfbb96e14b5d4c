// The pure kernels of the colour conversions, against the figures the standards publish.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "core/picture/gamut_mapping.h"
#include "core/picture/highlight_mapping.h"
#include "core/picture/stream_peak.h"
#include "core/picture/tone_curve.h"
#include "core/picture/tone_map_kernel.h"
#include "core/picture/transfer_curves.h"
#include "core/picture/ycbcr_coding.h"

namespace tondoreel {
namespace {

struct CurvePoint {
    double light;  // cd/m²
    double coded;
};

// ST 2084's code values of round light levels, as BT.2408 and BT.2100 tabulate them.
TEST(TransferCurves, PqMeetsTheTabulatedLevels) {
    for (const CurvePoint& p :
         {CurvePoint{0.0, 0.0}, CurvePoint{100.0, 0.5081}, CurvePoint{203.0, 0.5806},
          CurvePoint{1000.0, 0.7518}, CurvePoint{10000.0, 1.0}}) {
        SCOPED_TRACE(p.light);
        EXPECT_NEAR(light_to_pq(p.light), p.coded, 0.0001);
        EXPECT_NEAR(pq_to_light(p.coded), p.light, p.light * 0.001 + 0.001);
    }
}

TEST(TransferCurves, HlgSceneLightAndSystemGamma) {
    EXPECT_DOUBLE_EQ(hlg_to_scene_light(0.5), 1.0 / 12.0);  // the joint of the two pieces
    EXPECT_NEAR(hlg_to_scene_light(1.0), 1.0, 1e-6);
    EXPECT_NEAR(hlg_to_scene_light(0.75), 0.2650, 0.0001);
    EXPECT_DOUBLE_EQ(hlg_system_gamma(1000.0), 1.2);
}

TEST(TransferCurves, SdrIsPowerTwoPointFour) {
    EXPECT_NEAR(sdr_to_light(0.5), 0.18946, 1e-5);
    EXPECT_NEAR(light_to_sdr(sdr_to_light(0.3)), 0.3, 1e-12);
    EXPECT_EQ(light_to_sdr(-0.1), 0.0);
    EXPECT_EQ(light_to_sdr(2.0), 1.0);
}

// BT.2390's EETF from the stream's peak to SDR white: light below the knee untouched, the peak
// on SDR white, every light between brighter than the one below it, nothing beyond the peak.
TEST(ToneCurve, Bt2390FromThePeakToSdrWhite) {
    struct Case {
        double peak;
        double knee;             // cd/m², KS = 1.5 maxLum − 0.5 in PQ
        double reference_white;  // what 203 cd/m² becomes, relative to SDR white
    };
    for (const Case& c :
         {Case{1000.0, 87.84, 0.7835}, Case{4000.0, 40.20, 0.6302}, Case{10000.0, 23.49, 0.5467}}) {
        SCOPED_TRACE(c.peak);
        const ToneCurve curve(c.peak);
        EXPECT_NEAR(curve.knee_light(), c.knee, 0.01);
        EXPECT_NEAR(curve.map(REFERENCE_WHITE), c.reference_white, 0.0005);
        for (const double light : {0.0, 1.0, 10.0, c.knee * 0.99}) {
            EXPECT_NEAR(curve.map(light), light / REFERENCE_WHITE, 1e-9);
        }
        double previous = curve.map(c.knee);
        for (double light = c.knee * 1.02; light < c.peak; light *= 1.02) {
            const double mapped = curve.map(light);
            EXPECT_GT(mapped, previous) << light;
            EXPECT_LT(mapped, light / REFERENCE_WHITE);
            previous = mapped;
        }
        EXPECT_DOUBLE_EQ(curve.map(c.peak), 1.0);
        EXPECT_DOUBLE_EQ(curve.map(c.peak * 2), 1.0);  // no light beyond the peak
    }
    // A peak no brighter than SDR white needs no compression.
    const ToneCurve dim(150.0);
    EXPECT_NEAR(dim.map(180.0), 180.0 / REFERENCE_WHITE, 1e-9);
    EXPECT_DOUBLE_EQ(dim.map(400.0), 1.0);
}

struct PeakCase {
    const char* name;
    std::optional<double> mastering_peak, mastering_black, max_content_light;
    double peak;
};

// The peak comes from the tags that can be true; one that cannot is left out, as if absent.
TEST(StreamPeak, ComesFromTheTagsThatCanBeTrue) {
    const PeakCase cases[] = {
        {"untagged", {}, {}, {}, DEFAULT_HDR_PEAK},
        {"mastering peak", 4000.0, 0.005, {}, 4000.0},
        {"MaxCLL alone", {}, {}, 1500.0, 1500.0},
        {"the smaller of the two", 4000.0, 0.005, 1500.0, 1500.0},
        {"MaxCLL 1", {}, {}, 1.0, DEFAULT_HDR_PEAK},
        {"mastering peak 1", 1.0, 0.0001, {}, DEFAULT_HDR_PEAK},
        {"both 1", 1.0, 0.0001, 1.0, DEFAULT_HDR_PEAK},
        {"black above the peak", 1000.0, 2000.0, {}, DEFAULT_HDR_PEAK},
        {"black at the peak, MaxCLL kept", 600.0, 600.0, 800.0, 800.0},
        {"peak beyond PQ", 50000.0, 0.005, {}, DEFAULT_HDR_PEAK},
        {"absurd MaxCLL, sound mastering", 4000.0, 0.005, 65535.0, 4000.0},
        {"SDR display's peak", 100.0, 0.05, {}, 100.0},
    };
    for (const PeakCase& c : cases) {
        SCOPED_TRACE(c.name);
        StreamColor pq;
        pq.transfer = StreamColor::TRANSFER_PQ;
        pq.mastering_peak = c.mastering_peak;
        pq.mastering_black = c.mastering_black;
        pq.max_content_light = c.max_content_light;
        EXPECT_EQ(stream_peak(pq), c.peak);
        StreamColor hlg = pq;
        hlg.transfer = StreamColor::TRANSFER_HLG;
        EXPECT_EQ(stream_peak(hlg), DEFAULT_HDR_PEAK);
    }
}

// BT.2100's HLG OOTF on luminance: a grey's components become peak × E^1.2; a colour's
// components share one gain, so its ratios (hue, saturation) stay.
TEST(TransferCurves, HlgOotfOnLuminance) {
    EXPECT_NEAR(hlg_ootf_gain(0.265, 1000.0) * 0.265, 1000.0 * std::pow(0.265, 1.2), 1e-9);
    EXPECT_NEAR(hlg_ootf_gain(hlg_to_scene_light(0.75), 1000.0) * hlg_to_scene_light(0.75), 203.0,
                1.0);  // BT.2408: 75 % is reference white on the nominal display
    EXPECT_DOUBLE_EQ(hlg_ootf_gain(1.0, 1000.0), 1000.0);
    EXPECT_EQ(hlg_ootf_gain(0.0, 1000.0), 0.0);
}

// The curve on a colour: dark colours scaled whole (hue and saturation kept), highlights
// whitening as they brighten, every component growing with the light.
TEST(HighlightMapping, WholeBelowTheGreyCardWhiteningAbove) {
    const ToneCurve curve(10000.0);
    const auto map = [&](const LinearRgb& light) {
        return map_highlights(
            light, [&](double v) { return curve.map(v * REFERENCE_WHITE); }, whitening_share);
    };
    const LinearRgb dark = map({0.1, 0.04, 0.01});
    EXPECT_NEAR(dark[1] / dark[0], 0.4, 1e-9);
    EXPECT_NEAR(dark[2] / dark[0], 0.1, 1e-9);
    LinearRgb previous = map({1.0, 0.4, 0.1});
    for (double scale = 1.25; scale <= 50.0; scale *= 1.25) {
        const LinearRgb mapped = map({scale, 0.4 * scale, 0.1 * scale});
        for (int c = 0; c < 3; ++c) {
            EXPECT_GT(mapped[c], previous[c]) << scale << " " << c;
        }
        EXPECT_GT(mapped[2] / mapped[0], previous[2] / previous[0]);  // whiter
        EXPECT_GT(mapped[0], mapped[1]);                              // still orange
        EXPECT_GT(mapped[1], mapped[2]);
        EXPECT_LE(mapped[0], 1.0);
        previous = mapped;
    }
    EXPECT_EQ(map({0.0, 0.0, 0.0}), (LinearRgb{0.0, 0.0, 0.0}));
    EXPECT_EQ(whitening_share(WHITENING_START), 0.0);
}

// The kernel reads every step from tables, in single precision; the same steps worked out in
// double precision by the pure functions give the same 8-bit values, within a level, over a grid
// of coded colours, for PQ and HLG, from BT.2020 and from BT.709, at two peaks.
TEST(ToneMapKernel, MatchesTheStepsWorkedOutInDoublePrecision) {
    struct Stream {
        int transfer, primaries;
        double peak;
    };
    for (const Stream st :
         {Stream{StreamColor::TRANSFER_PQ, 9, 1000.0}, Stream{StreamColor::TRANSFER_PQ, 9, 10000.0},
          Stream{StreamColor::TRANSFER_PQ, 1, 4000.0},
          Stream{StreamColor::TRANSFER_HLG, 9, 1000.0}}) {
        SCOPED_TRACE(::testing::Message() << st.transfer << " " << st.primaries << " " << st.peak);
        StreamColor color;
        color.transfer = st.transfer;
        color.primaries = st.primaries;
        const ToneMapKernel kernel(color, st.peak);
        const ToneCurve curve(st.peak);
        const bool hlg = st.transfer == StreamColor::TRANSFER_HLG;
        const LinearRgb weights = luminance_weights(st.primaries);
        const auto to_bt709 = primaries_to_bt709(st.primaries);
        const auto reference = [&](const LinearRgb& coded) {
            LinearRgb light{};
            for (int c = 0; c < 3; ++c) {
                light[c] =
                    hlg ? hlg_to_scene_light(coded[c]) : pq_to_light(coded[c]) / REFERENCE_WHITE;
            }
            if (hlg) {
                const double y =
                    weights[0] * light[0] + weights[1] * light[1] + weights[2] * light[2];
                for (double& c : light) {
                    c *= hlg_ootf_gain(y, DEFAULT_HDR_PEAK) / REFERENCE_WHITE;
                }
            }
            light = map_highlights(
                light, [&](double v) { return curve.map(v * REFERENCE_WHITE); }, whitening_share);
            if (to_bt709) {
                light = bring_into_gamut(multiply(*to_bt709, light));
            }
            std::array<int, 3> out{};
            for (int c = 0; c < 3; ++c) {
                out[c] = static_cast<int>(std::lround(light_to_sdr(light[c]) * 255.0));
            }
            return out;
        };
        std::vector<float> r, g, b;
        constexpr int STEPS = 16;
        for (int i = 0; i <= STEPS; ++i) {
            for (int j = 0; j <= STEPS; ++j) {
                for (int k = 0; k <= STEPS; ++k) {
                    r.push_back(static_cast<float>(i) / STEPS);
                    g.push_back(static_cast<float>(j) / STEPS);
                    b.push_back(static_cast<float>(k) / STEPS);
                }
            }
        }
        const std::vector<float> coded_r = r, coded_g = g, coded_b = b;
        std::vector<std::uint8_t> bgr(r.size() * 3);
        kernel.convert_row(r.data(), g.data(), b.data(), static_cast<int>(r.size()), bgr.data());
        // Near black a level is a tiny step of light, and a component that the gamut mapping
        // takes to almost nothing is the small difference of large ones: there the light itself
        // is compared, to a thousandth of SDR white.
        int far = 0;
        for (std::size_t i = 0; i < coded_r.size(); ++i) {
            const auto want = reference({coded_r[i], coded_g[i], coded_b[i]});
            for (int c = 0; c < 3; ++c) {
                const int got = bgr[i * 3 + 2 - c];
                const double light_difference =
                    std::abs(sdr_to_light(got / 255.0) - sdr_to_light(want[c] / 255.0));
                if (std::abs(got - want[c]) > 1 && light_difference > 0.001) {
                    ++far;
                    ADD_FAILURE() << coded_r[i] << "," << coded_g[i] << "," << coded_b[i]
                                  << " component " << c << ": " << got << " against " << want[c];
                }
            }
        }
        EXPECT_EQ(far, 0);
    }
}

// BT.2087's matrix from BT.2020 to BT.709 linear light.
TEST(GamutMapping, Bt2020ToBt709IsTheTabulatedMatrix) {
    const auto m = primaries_to_bt709(9);
    ASSERT_TRUE(m.has_value());
    const Matrix3 expected{1.6605,  -0.5876, -0.0728, -0.1246, 1.1329,
                           -0.0083, -0.0182, -0.1006, 1.1187};
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR((*m)[i], expected[i], 0.0002) << i;
    }
    EXPECT_FALSE(primaries_to_bt709(1).has_value());  // BT.709 itself
    EXPECT_FALSE(primaries_to_bt709(2).has_value());  // unspecified
}

TEST(GamutMapping, BringsColoursIntoTheCubeKeepingHue) {
    const LinearRgb inside{0.2, 0.5, 0.9};
    EXPECT_EQ(bring_into_gamut(inside), inside);
    // A BT.2020 green is beyond BT.709: it becomes a less saturated green of the same
    // luminance, not a different hue.
    const LinearRgb green = bring_into_gamut(multiply(*primaries_to_bt709(9), {0.0, 0.5, 0.0}));
    const LinearRgb raw = multiply(*primaries_to_bt709(9), {0.0, 0.5, 0.0});
    const auto luma = [](const LinearRgb& c) {
        return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
    };
    EXPECT_NEAR(luma(green), luma(raw), 1e-12);
    EXPECT_GE(*std::min_element(green.begin(), green.end()), 0.0);
    EXPECT_GT(green[1], green[0]);
    EXPECT_GT(green[1], green[2]);
    // A highlight is scaled down whole.
    const LinearRgb bright = bring_into_gamut({2.0, 1.0, 0.5});
    EXPECT_DOUBLE_EQ(bright[0], 1.0);
    EXPECT_DOUBLE_EQ(bright[1], 0.5);
    EXPECT_DOUBLE_EQ(bright[2], 0.25);
}

struct CodedCase {
    const char* name;
    StreamColor color;
    bool jpeg_format;
    double y, cb, cr;
    CodedRgb expected;
};

StreamColor tagged(int matrix, int range, int depth, int width = 640, int height = 360) {
    StreamColor c;
    c.matrix = matrix;
    c.range = range;
    c.bit_depth = depth;
    c.width = width;
    c.height = height;
    return c;
}

// Code values of saturated colours as BT.601, BT.709 and BT.2020 give them.
TEST(YcbcrCoding, ReadsTheMatricesAndRanges) {
    const CodedCase cases[] = {
        {"709 red", tagged(1, 1, 8), false, 63, 102, 240, {1, 0, 0}},
        {"601 red", tagged(6, 1, 8), false, 81, 90, 240, {1, 0, 0}},
        {"untagged SD is 601", tagged(2, 0, 8), false, 81, 90, 240, {1, 0, 0}},
        {"untagged HD is 709", tagged(2, 0, 8, 1280, 720), false, 63, 102, 240, {1, 0, 0}},
        {"601 blue, full range", tagged(5, 2, 8), false, 29.07, 255.5, 107.26, {0, 0, 1}},
        {"JPEG format is full range", tagged(2, 0, 8), true, 255, 128, 128, {1, 1, 1}},
        {"2020 10-bit white", tagged(9, 1, 10), false, 940, 512, 512, {1, 1, 1}},
        {"2020 10-bit black", tagged(9, 1, 10), false, 64, 512, 512, {0, 0, 0}},
    };
    for (const CodedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CodedRgb rgb = to_coded_rgb(coding_of(c.color, c.jpeg_format), c.y, c.cb, c.cr);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(rgb[i], c.expected[i], 0.006) << i;
        }
    }
}

}  // namespace
}  // namespace tondoreel
