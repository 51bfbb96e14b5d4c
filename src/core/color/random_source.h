#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tondoreel {

// `count` distinct positions out of [0, population), drawn uniformly without replacement and
// returned in the order drawn; std::invalid_argument when count exceeds population.
//
// Every draw of the process comes from one generator, seeded once from the system's entropy
// source, so runs on the same input may differ. Safe to call from any thread.
std::vector<std::size_t> draw_distinct_positions(std::size_t population, std::size_t count);

// Restarts the process-wide generator from `seed`, so that the draws that follow repeat those
// of any other run given the same seed. Called by tests, which name the seed when they fail,
// and by the worker at each video of a command-line run given --seed; otherwise the generator
// stays unseeded.
void seed_process_generator(std::uint64_t seed);

}  // namespace tondoreel
