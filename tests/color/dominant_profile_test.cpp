#include "core/color/dominant_profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <stdexcept>
#include <string>

#include "core/color/random_source.h"
#include "pixel_fixtures.h"

namespace tondoreel {

// Opens the profile's private clustering steps to the tests.
struct DominantProfileProbe {
    static PixelArray sample(PixelView pixels) { return DominantProfile::_sample(pixels); }
    static KMeansResult simple_kmeans(PixelView pixels, int n_clusters, int max_iter = 10) {
        return DominantProfile::_simple_kmeans(pixels, n_clusters, max_iter);
    }
    static KMeansResult kmeans_from(PixelView pixels,
                                    const std::vector<std::array<float, 3>>& initial,
                                    int max_iter) {
        return DominantProfile::_kmeans_from(pixels, initial, max_iter);
    }
};

namespace {

// The k-means steps draw from the test thread's generator. Every test of this program starts it
// from a seed of its own (TONDOREEL_TEST_SEED when set, a fresh one otherwise) and a failing
// test names its seed, so that a rare failure can be replayed.
class GeneratorSeeds : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        const char* fixed = std::getenv("TONDOREEL_TEST_SEED");
        _seed = fixed != nullptr ? std::strtoull(fixed, nullptr, 10) : std::random_device{}();
        seed_thread_generator(_seed);
    }
    void OnTestPartResult(const ::testing::TestPartResult& result) override {
        if (result.failed()) {
            std::printf(
                "The generator was seeded with %llu; TONDOREEL_TEST_SEED=%llu replays it.\n",
                static_cast<unsigned long long>(_seed), static_cast<unsigned long long>(_seed));
        }
    }

private:
    std::uint64_t _seed = 0;
};

// Listeners are added before the first test runs, that is, while the program starts.
const bool generator_seeds_listening = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new GeneratorSeeds);
    return true;
}();

using testing::as_color;
using testing::joined;
using testing::PrintTo;
using testing::repeated;

// Rows that differ from each other, so that their positions can be told apart.
PixelArray distinct_rows(std::size_t count) {
    PixelArray rows;
    for (std::size_t i = 0; i < count; ++i) {
        rows.push_back({std::uint8_t(100 + i % 100), std::uint8_t(100 + i / 100), 77});
    }
    return rows;
}

std::array<double, 3> as_centroid(Pixel p) {
    return {double(p[0]), double(p[1]), double(p[2])};
}

TEST(DominantProfile, DefaultsAndNames) {
    const DominantProfile profile;
    EXPECT_EQ(profile.n_clusters, 5);
    EXPECT_TRUE(profile.prefer_saturated);
    EXPECT_EQ(profile.name(), "Dominant");
    EXPECT_EQ(profile.description(), "K-means clustered dominant color");
    EXPECT_FALSE(HAS_CLUSTERER);
}

TEST(DominantProfile, ClusterCountBelowOneIsRejected) {
    EXPECT_THROW(DominantProfile(0), std::invalid_argument);
    EXPECT_THROW(DominantProfile(-3), std::invalid_argument);
}

struct FewRowsCase {
    std::string name;
    PixelArray pixels;
    RgbColor expected;
};

class DominantFewRows : public ::testing::TestWithParam<FewRowsCase> {};

TEST_P(DominantFewRows, TruncatedMeanBelowClusterCount) {
    EXPECT_EQ(DominantProfile().extract(GetParam().pixels), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DominantFewRows,
    ::testing::Values(
        FewRowsCase{"empty", {}, {0, 0, 0}}, FewRowsCase{"one_row", {{5, 6, 7}}, {5, 6, 7}},
        FewRowsCase{"two_rows", {{10, 20, 30}, {11, 21, 31}}, {10, 20, 30}},
        FewRowsCase{"three_rows", {{0, 0, 0}, {100, 0, 255}, {200, 1, 0}}, {100, 0, 85}},
        FewRowsCase{"four_rows", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 7}}, {1, 1, 2}}),
    [](const auto& info) { return info.param.name; });

// Five distinct rows: every row is drawn as a centroid and stays one, so each cluster has size
// 1 and saturation alone decides, whatever order the rows were drawn in.
TEST(DominantProfile, FiveDistinctColoursTheMostSaturatedWins) {
    const PixelArray pool = {
        {100, 100, 100}, {200, 100, 100}, {50, 200, 50}, {200, 0, 0}, {90, 80, 70}};
    for (int run = 0; run < 20; ++run) {
        EXPECT_EQ(DominantProfile().extract(pool), (RgbColor{200, 0, 0}));
    }
}

TEST(DominantProfile, FiveDistinctColoursEqualSaturationGoesToOneOfThem) {
    const PixelArray pool = {{100, 100, 100}, {0, 0, 200}, {0, 200, 0}, {200, 0, 0}, {50, 50, 50}};
    for (int run = 0; run < 20; ++run) {
        const RgbColor c = DominantProfile().extract(pool);
        const bool saturated =
            c == RgbColor{200, 0, 0} || c == RgbColor{0, 200, 0} || c == RgbColor{0, 0, 200};
        EXPECT_TRUE(saturated) << c;
    }
}

TEST(SimpleKMeans, FiveDistinctRowsBecomeTheirOwnCentroids) {
    const PixelArray pool = {
        {100, 100, 100}, {200, 100, 100}, {50, 200, 50}, {200, 0, 0}, {90, 80, 70}};
    const KMeansResult result = DominantProfileProbe::simple_kmeans(pool, 5);
    ASSERT_EQ(result.centroids.size(), 5u);
    ASSERT_EQ(result.labels.size(), 5u);
    EXPECT_EQ(std::set<int>(result.labels.begin(), result.labels.end()).size(), 5u);
    for (std::size_t row = 0; row < pool.size(); ++row) {
        EXPECT_EQ(result.centroids[result.labels[row]], as_centroid(pool[row])) << row;
    }
}

// All initial centroids are equal, every row goes to cluster 0, the others stay empty and keep
// their centroid, and the first pass converges.
TEST(SimpleKMeans, OneRepeatedColourFillsClusterZero) {
    const Pixel colour = {123, 45, 67};
    const KMeansResult result = DominantProfileProbe::simple_kmeans(repeated(colour, 300), 5);
    EXPECT_EQ(result.labels, std::vector<int>(300, 0));
    const std::vector<std::array<double, 3>> expected(5, as_centroid(colour));
    EXPECT_EQ(result.centroids, expected);
    EXPECT_EQ(DominantProfile().extract(repeated(colour, 300)), as_color(colour));
}

TEST(SimpleKMeans, NeedsAsManyRowsAsClustersAndOnePass) {
    EXPECT_THROW(DominantProfileProbe::simple_kmeans(repeated({1, 2, 3}, 4), 5),
                 std::invalid_argument);
    EXPECT_THROW(DominantProfileProbe::simple_kmeans(repeated({1, 2, 3}, 5), 5, 0),
                 std::invalid_argument);
}

// 999 rows at 100 and one at 101 move the centroid to 100.001, within 1e-8 + 1e-5 * 100.001:
// converged, and the centroid returned is the one assigned to, 100 itself.
TEST(SimpleKMeans, ConvergedPassReturnsCentroidsBeforeTheUpdate) {
    const PixelArray rows = joined({repeated({100, 100, 100}, 999), {Pixel{101, 100, 100}}});
    for (int max_iter : {1, 10}) {
        const KMeansResult result =
            DominantProfileProbe::kmeans_from(rows, {{100, 100, 100}}, max_iter);
        EXPECT_EQ(result.centroids[0][0], 100.0);
        EXPECT_EQ(result.labels, std::vector<int>(1000, 0));
    }
}

// 100.002 is outside the tolerance: the next pass starts from it and then converges. With a
// single pass allowed, the update of that last pass is returned.
TEST(SimpleKMeans, UnconvergedMoveIsTakenAndLastPassReturnsItsUpdate) {
    const PixelArray rows = joined({repeated({100, 100, 100}, 999), {Pixel{102, 100, 100}}});
    for (int max_iter : {1, 10}) {
        const KMeansResult result =
            DominantProfileProbe::kmeans_from(rows, {{100, 100, 100}}, max_iter);
        EXPECT_DOUBLE_EQ(result.centroids[0][0], 100.002) << max_iter;
        EXPECT_EQ(result.centroids[0][1], 100.0);
    }
}

TEST(SimpleKMeans, EmptyClusterKeepsItsCentroid) {
    const PixelArray rows = joined({repeated({100, 100, 100}, 5), repeated({110, 100, 100}, 5)});
    const KMeansResult result =
        DominantProfileProbe::kmeans_from(rows, {{100, 100, 100}, {0, 0, 250}}, 10);
    EXPECT_EQ(result.centroids[1], (std::array<double, 3>{0, 0, 250}));
    EXPECT_EQ(result.centroids[0], (std::array<double, 3>{105, 100, 100}));
    EXPECT_EQ(result.labels, std::vector<int>(10, 0));
}

// Rows halfway between two centroids go to the lower index.
TEST(SimpleKMeans, EqualDistancesGoToTheLowerIndex) {
    // First (32-bit) pass: 110 is halfway between 120 and 100 and joins cluster 0.
    const PixelArray rows = {
        {100, 100, 100}, {110, 100, 100}, {120, 100, 100}, {90, 100, 100}, {130, 100, 100}};
    const KMeansResult first =
        DominantProfileProbe::kmeans_from(rows, {{120, 100, 100}, {100, 100, 100}}, 10);
    EXPECT_EQ(first.labels, (std::vector<int>{1, 0, 0, 1, 0}));
    EXPECT_EQ(first.centroids[0][0], 120.0);
    EXPECT_EQ(first.centroids[1][0], 95.0);

    // Second (64-bit) pass: the means 90 and 100 leave 95 halfway; it joins cluster 0, which
    // moves both means once more (to 92.5 and 102.5) before they settle.
    const PixelArray line = {{90, 0, 0}, {95, 0, 0}, {100, 0, 0}, {105, 0, 0}};
    const KMeansResult second =
        DominantProfileProbe::kmeans_from(line, {{90, 0, 0}, {95, 0, 0}}, 10);
    EXPECT_EQ(second.labels, (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(second.centroids[0][0], 92.5);
    EXPECT_EQ(second.centroids[1][0], 102.5);
}

// Two clusters separate two colours whatever rows are drawn first, so the scoring shows:
// size x (1 + S) against size alone.
struct ScoreCase {
    std::string name;
    Pixel big;
    std::size_t big_count;
    Pixel small;
    std::size_t small_count;
    bool prefer_saturated;
    Pixel expected;
};

class DominantScores : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(DominantScores, BestScoringClusterWins) {
    const ScoreCase& c = GetParam();
    const PixelArray pool =
        joined({repeated(c.big, c.big_count), repeated(c.small, c.small_count)});
    const DominantProfile profile(2, c.prefer_saturated);
    for (int run = 0; run < 5; ++run) {
        EXPECT_EQ(profile.extract(pool), as_color(c.expected));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DominantScores,
    ::testing::Values(
        // 300 x 1.6 = 480 beats 400 x 1.1 = 440.
        ScoreCase{"saturation_outweighs_size",
                  {100, 95, 90},
                  400,
                  {100, 40, 40},
                  300,
                  true,
                  {100, 40, 40}},
        ScoreCase{"largest_without_preference",
                  {100, 95, 90},
                  400,
                  {100, 40, 40},
                  300,
                  false,
                  {100, 95, 90}},
        // A fully saturated centre needs more than half the size of a grey one.
        ScoreCase{
            "saturated_above_half", {100, 100, 100}, 400, {200, 0, 0}, 201, true, {200, 0, 0}},
        ScoreCase{
            "saturated_below_half", {100, 100, 100}, 400, {200, 0, 0}, 199, true, {100, 100, 100}},
        ScoreCase{"saturated_small_without_preference",
                  {100, 100, 100},
                  400,
                  {200, 0, 0},
                  399,
                  false,
                  {100, 100, 100}}),
    [](const auto& info) { return info.param.name; });

TEST(DominantProfile, AllDarkPoolIsClusteredWhole) {
    EXPECT_EQ(DominantProfile().extract(repeated({5, 6, 7}, 50)), (RgbColor{5, 6, 7}));
    // Dark rows are dropped once ten or more bright ones remain.
    EXPECT_EQ(
        DominantProfile(1).extract(joined({repeated({5, 6, 7}, 50), repeated({90, 80, 70}, 10)})),
        (RgbColor{90, 80, 70}));
}

TEST(DominantSample, UpToOneThousandRowsAreUsedWholeInOrder) {
    for (std::size_t n : {std::size_t{5}, std::size_t{999}, std::size_t{1000}}) {
        const PixelArray rows = distinct_rows(n);
        EXPECT_EQ(DominantProfileProbe::sample(rows), rows) << n;
    }
}

// 1,001 rows give 1,000 distinct rows in the order drawn, which is not the input order.
TEST(DominantSample, MoreThanOneThousandRowsAreSampledDown) {
    for (std::size_t n : {std::size_t{1001}, std::size_t{5120}}) {
        const PixelArray rows = distinct_rows(n);
        const PixelArray sample = DominantProfileProbe::sample(rows);
        ASSERT_EQ(sample.size(), 1000u);
        const std::set<Pixel> unique(sample.begin(), sample.end());
        EXPECT_EQ(unique.size(), 1000u);
        for (const Pixel& p : sample) {
            EXPECT_NE(std::find(rows.begin(), rows.end(), p), rows.end());
        }
        EXPECT_FALSE(std::is_sorted(sample.begin(), sample.end()));
    }
}

}  // namespace
}  // namespace tondoreel
