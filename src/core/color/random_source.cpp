/*
 * Sends each draw to the calling thread's current generator: the one a live scope object has put
 * in a thread-local pointer, or else a fallback built on first use. A scope saves the previous
 * pointer and puts it back, so scopes nest and must end in reverse order on their own thread.
 * Reseeding changes the fallback alone, so draws inside a scope are unaffected.
 */
#include "core/color/random_source.h"

#include <numeric>
#include <stdexcept>
#include <utility>

namespace tondoreel {

namespace {

thread_local RandomSource* t_source = nullptr;

RandomSource& own_source() {
    thread_local RandomSource source;
    return source;
}

RandomSource& current_source() {
    return t_source != nullptr ? *t_source : own_source();
}

}  // namespace

RandomSource::RandomSource(std::optional<std::uint64_t> seed)
    : _engine(seed ? *seed : std::random_device{}()) {}

std::vector<std::size_t> RandomSource::draw(std::size_t population, std::size_t count) {
    if (count > population) {
        throw std::invalid_argument("Cannot draw more distinct positions than there are");
    }
    // A partial Fisher-Yates shuffle: the first `count` slots end up holding the draws.
    std::vector<std::size_t> positions(population);
    std::iota(positions.begin(), positions.end(), std::size_t{0});
    for (std::size_t i = 0; i < count; ++i) {
        // Starting at i keeps earlier draws out of reach: with population 5 and count 2, the
        // ranges are 0 to 4, then 1 to 4.
        std::uniform_int_distribution<std::size_t> pick(i, population - 1);
        std::swap(positions[i], positions[pick(_engine)]);
    }
    positions.resize(count);
    return positions;
}

UseRandomSource::UseRandomSource(RandomSource& source) : _previous(t_source) {
    // Only the address is kept, so the source must outlive the scope.
    t_source = &source;
}

UseRandomSource::~UseRandomSource() {
    t_source = _previous;
}

std::vector<std::size_t> draw_distinct_positions(std::size_t population, std::size_t count) {
    return current_source().draw(population, count);
}

void seed_thread_generator(std::uint64_t seed) {
    own_source() = RandomSource(seed);
}

}  // namespace tondoreel
