#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

namespace tondoreel {

// The generator of the random draws of one task (the reading of one video): started from a
// seed, so that its draws repeat those of any other task given the same seed, or from the
// system's entropy source. Used by one thread at a time.
class RandomSource {
public:
    explicit RandomSource(std::optional<std::uint64_t> seed = std::nullopt);

    // `count` distinct positions out of [0, population), drawn uniformly without replacement
    // and returned in the order drawn; std::invalid_argument when count exceeds population.
    std::vector<std::size_t> draw(std::size_t population, std::size_t count);

private:
    std::mt19937_64 _engine;
};

// Makes `source` the generator of every draw of the calling thread while the scope lasts.
class UseRandomSource {
public:
    explicit UseRandomSource(RandomSource& source);
    ~UseRandomSource();
    UseRandomSource(const UseRandomSource&) = delete;
    UseRandomSource& operator=(const UseRandomSource&) = delete;

private:
    RandomSource* _previous;
};

// A draw (as RandomSource::draw) from the calling thread's generator: the one a UseRandomSource
// of this thread put in place, or else the thread's own, seeded once from the system's entropy
// source (so runs on the same input may differ). No generator is shared between threads.
std::vector<std::size_t> draw_distinct_positions(std::size_t population, std::size_t count);

// Restarts the calling thread's own generator from `seed`, so that its draws that follow
// repeat those of any other thread given the same seed. For tests, which name the seed when
// they fail.
void seed_thread_generator(std::uint64_t seed);

}  // namespace tondoreel
