#include "core/color/random_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <stdexcept>
#include <thread>

namespace tondoreel {
namespace {

TEST(RandomSource, DrawsDistinctPositionsInRange) {
    for (const auto& [population, count] :
         {std::pair<std::size_t, std::size_t>{10, 3}, {5120, 1000}, {7, 7}, {3, 0}}) {
        std::vector<std::size_t> drawn = draw_distinct_positions(population, count);
        ASSERT_EQ(drawn.size(), count);
        std::sort(drawn.begin(), drawn.end());
        EXPECT_EQ(std::adjacent_find(drawn.begin(), drawn.end()), drawn.end());
        EXPECT_TRUE(drawn.empty() || drawn.back() < population);
    }
}

TEST(RandomSource, DrawingAllPositionsGivesAPermutation) {
    std::vector<std::size_t> drawn = draw_distinct_positions(50, 50);
    std::sort(drawn.begin(), drawn.end());
    std::vector<std::size_t> all(50);
    std::iota(all.begin(), all.end(), std::size_t{0});
    EXPECT_EQ(drawn, all);
}

TEST(RandomSource, MoreThanThePopulationIsAnError) {
    EXPECT_THROW(draw_distinct_positions(4, 5), std::invalid_argument);
}

// 3,000 single draws from three positions: each expected 1,000 times; the bounds are about
// eight standard deviations wide, so only a biased or stuck generator misses them.
TEST(RandomSource, EveryPositionIsDrawnAboutEquallyOften) {
    std::array<int, 3> counts{};
    for (int i = 0; i < 3000; ++i) {
        ++counts[draw_distinct_positions(3, 1).front()];
    }
    for (int count : counts) {
        EXPECT_GT(count, 800);
        EXPECT_LT(count, 1200);
    }
}

// A seed replays the draws that followed it; another seed gives others.
TEST(RandomSource, SeedingRepeatsTheDrawsThatFollow) {
    seed_thread_generator(20240611);
    const std::vector<std::size_t> first = draw_distinct_positions(5120, 1000);
    const std::vector<std::size_t> then = draw_distinct_positions(5120, 10);
    seed_thread_generator(20240611);
    EXPECT_EQ(draw_distinct_positions(5120, 1000), first);
    EXPECT_EQ(draw_distinct_positions(5120, 10), then);
    seed_thread_generator(20240612);
    EXPECT_NE(draw_distinct_positions(5120, 1000), first);
}

}  // namespace
// The draws of a task (one video's reading) come from its own source while it is in use: what
// other threads draw meanwhile, or drew before, changes nothing in them, and once the scope
// ends the thread draws from its own generator again.
TEST(RandomSource, ATasksSourceIsItsOwn) {
    RandomSource task(7);
    std::vector<std::size_t> first;
    std::vector<std::size_t> then;
    seed_thread_generator(99);
    {
        const UseRandomSource use(task);
        first = draw_distinct_positions(5120, 100);
        std::thread([] { draw_distinct_positions(5120, 1000); }).join();
        then = draw_distinct_positions(5120, 100);
    }
    RandomSource same_seed(7);
    EXPECT_EQ(same_seed.draw(5120, 100), first);
    EXPECT_EQ(same_seed.draw(5120, 100), then);
    EXPECT_EQ(draw_distinct_positions(5120, 100), RandomSource(99).draw(5120, 100));
}

}  // namespace tondoreel
