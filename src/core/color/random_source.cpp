/*
 * Draws distinct random positions from one engine shared by the whole process. The engine is
 * created and seeded from std::random_device on first use, whether that use is a draw or a reseed.
 * Both hold the same mutex, so a reseed falls between two draws and never inside one.
 */
#include "core/color/random_source.h"

#include <mutex>
#include <numeric>
#include <random>
#include <stdexcept>
#include <utility>

namespace tondoreel {

namespace {

class ProcessGenerator {
public:
    ProcessGenerator() : _engine(std::random_device{}()) {}

    std::vector<std::size_t> draw(std::size_t population, std::size_t count) {
        // A partial Fisher-Yates shuffle: the first `count` slots end up holding the draws.
        std::vector<std::size_t> positions(population);
        std::iota(positions.begin(), positions.end(), std::size_t{0});
        const std::lock_guard<std::mutex> lock(_mutex);
        for (std::size_t i = 0; i < count; ++i) {
            // Both ends are inclusive: with a population of 5 and i = 2 the pick is 2, 3 or 4, so
            // slots already drawn stay put and slot i may keep its own value.
            std::uniform_int_distribution<std::size_t> pick(i, population - 1);
            std::swap(positions[i], positions[pick(_engine)]);
        }
        positions.resize(count);
        return positions;
    }

    void seed(std::uint64_t seed) {
        const std::lock_guard<std::mutex> lock(_mutex);
        _engine.seed(seed);
    }

private:
    std::mutex _mutex;
    std::mt19937_64 _engine;
};

ProcessGenerator& process_generator() {
    static ProcessGenerator generator;
    return generator;
}

}  // namespace

std::vector<std::size_t> draw_distinct_positions(std::size_t population, std::size_t count) {
    if (count > population) {
        throw std::invalid_argument("Cannot draw more distinct positions than there are");
    }
    return process_generator().draw(population, count);
}

void seed_process_generator(std::uint64_t seed) {
    process_generator().seed(seed);
}

}  // namespace tondoreel
