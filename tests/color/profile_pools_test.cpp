// The pools every profile must handle the same documented way, reached through the registry.
#include <gtest/gtest.h>

#include <string>

#include "core/color/color_profile.h"
#include "pixel_fixtures.h"

namespace tondoreel {
namespace {

using testing::grey_ramp;
using testing::repeated;

struct PoolCase {
    ProfileType type;
    std::string pool_name;
    PixelArray pool;
    RgbColor expected;
};

void PrintTo(const PoolCase& c, std::ostream* os) {
    *os << display_name(c.type) << " on " << c.pool_name;
}

class ProfilePools : public ::testing::TestWithParam<PoolCase> {};

TEST_P(ProfilePools, ReduceToDocumentedColour) {
    const PoolCase& c = GetParam();
    EXPECT_EQ(get_profile(c.type)->extract(c.pool), c.expected);
}

const PixelArray WHITE = repeated({255, 255, 255}, 256);
const PixelArray BLACK = repeated({0, 0, 0}, 256);
const PixelArray RED_200 = repeated({200, 50, 50}, 256);

INSTANTIATE_TEST_SUITE_P(
    Table, ProfilePools,
    ::testing::Values(
        PoolCase{ProfileType::AVERAGE, "empty", {}, {0, 0, 0}},
        PoolCase{ProfileType::MODE, "empty", {}, {0, 0, 0}},
        PoolCase{ProfileType::VIBRANT, "empty", {}, {0, 0, 0}},
        PoolCase{ProfileType::DOMINANT, "empty", {}, {0, 0, 0}},
        PoolCase{ProfileType::MEDIAN, "empty", {}, {0, 0, 0}},
        PoolCase{ProfileType::HIGHLIGHT, "empty", {}, {0, 0, 0}},
        PoolCase{ProfileType::WEIGHTED, "empty", {}, {0, 0, 0}},
        // White leaves Lab one lower in red and blue; the boost leaves the grey alone.
        PoolCase{ProfileType::AVERAGE, "white", WHITE, {254, 255, 254}},
        // Highlight finds nothing below 245 and falls back to Average.
        PoolCase{ProfileType::HIGHLIGHT, "white", WHITE, {254, 255, 254}},
        // No grey reaches Vibrant's saturation bound: unboosted Average.
        PoolCase{ProfileType::VIBRANT, "white", WHITE, {254, 255, 254}},
        PoolCase{ProfileType::AVERAGE, "black", BLACK, {0, 0, 0}},
        PoolCase{ProfileType::MODE, "black", BLACK, {0, 0, 0}},
        PoolCase{ProfileType::VIBRANT, "black", BLACK, {0, 0, 0}},
        PoolCase{ProfileType::DOMINANT, "black", BLACK, {0, 0, 0}},
        PoolCase{ProfileType::MEDIAN, "black", BLACK, {0, 0, 0}},
        PoolCase{ProfileType::HIGHLIGHT, "black", BLACK, {0, 0, 0}},
        PoolCase{ProfileType::WEIGHTED, "black", BLACK, {0, 0, 0}},
        PoolCase{ProfileType::VIBRANT, "red_200", RED_200, {200, 50, 50}},
        PoolCase{ProfileType::HIGHLIGHT, "red_200", RED_200, {200, 50, 50}},
        PoolCase{ProfileType::MEDIAN, "red_200", RED_200, {200, 50, 50}},
        PoolCase{ProfileType::DOMINANT, "red_200", RED_200, {200, 50, 50}},
        PoolCase{ProfileType::MODE, "red_200", RED_200, {200, 48, 48}},
        // Band 191.25 to 242.25: greys 192 to 242, whose mean is 217.
        PoolCase{ProfileType::HIGHLIGHT, "grey_ramp", grey_ramp(), {217, 217, 217}},
        PoolCase{
            ProfileType::WEIGHTED, "red_and_grey", {{200, 0, 0}, {100, 100, 100}}, {199, 0, 0}}),
    [](const auto& info) {
        return std::string(display_name(info.param.type)) + "_" + info.param.pool_name;
    });

}  // namespace
}  // namespace tondoreel
