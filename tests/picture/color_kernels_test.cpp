// The pure kernels of the colour conversions, against the figures the standards publish.
#include <gtest/gtest.h>

#include "core/picture/gamut_mapping.h"
#include "core/picture/tone_curve.h"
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

// Whatever the stream's peak, light up to reference white is not touched: an SDR master's
// range comes back as it was.
TEST(ToneCurve, LeavesTheSdrRangeAloneAndRollsOffAbove) {
    for (const double peak : {203.0, 400.0, 1000.0, 4000.0, 10000.0}) {
        SCOPED_TRACE(peak);
        const ToneCurve curve(peak);
        for (const double light : {0.0, 1.0, 26.0, 100.0, 180.0, 203.0}) {
            EXPECT_NEAR(curve.map(light), light / REFERENCE_WHITE, 1e-9);
        }
        double previous = curve.map(REFERENCE_WHITE);
        for (double light = REFERENCE_WHITE * 1.05; light <= peak; light *= 1.05) {
            const double mapped = curve.map(light);
            EXPECT_GE(mapped, previous);
            EXPECT_LT(mapped, light / REFERENCE_WHITE);
            previous = mapped;
        }
        EXPECT_DOUBLE_EQ(curve.map(peak * 2), curve.map(peak));  // no light beyond the peak
    }
}

TEST(ToneCurve, StreamPeakComesFromTheTags) {
    StreamColor pq;
    pq.transfer = StreamColor::TRANSFER_PQ;
    EXPECT_EQ(stream_peak(pq), DEFAULT_HDR_PEAK);
    pq.mastering_peak = 4000.0;
    EXPECT_EQ(stream_peak(pq), 4000.0);
    pq.max_content_light = 1500.0;
    EXPECT_EQ(stream_peak(pq), 1500.0);
    pq.mastering_peak.reset();
    EXPECT_EQ(stream_peak(pq), 1500.0);
    StreamColor hlg = pq;
    hlg.transfer = StreamColor::TRANSFER_HLG;
    EXPECT_EQ(stream_peak(hlg), DEFAULT_HDR_PEAK);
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
