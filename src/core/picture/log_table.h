#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace tondoreel {

// A function of positive light tabulated on a logarithmic grid, 256 steps to each doubling from
// 2^-24 to 2^8, and read by the bits of a 32-bit float: the exponent and the top eight bits of
// the mantissa are the index, so a reading costs neither a power nor a root. A step is 0.27 % of
// the light, which moves an 8-bit SDR value by less than a third of a level; light below the grid
// reads as its lowest step, light above as its highest.
template <typename Value>
class LogTable {
public:
    static constexpr int STEP_BITS = 8;
    static constexpr int LOWEST_EXPONENT = -24;
    static constexpr int HIGHEST_EXPONENT = 8;
    static constexpr int SIZE = (HIGHEST_EXPONENT - LOWEST_EXPONENT) << STEP_BITS;

    template <typename Function>
    explicit LogTable(Function function) : _values(SIZE) {
        for (int i = 0; i < SIZE; ++i) {
            // The middle of each step.
            const std::int32_t bits = LOWEST_BITS + (i << SHIFT) + (1 << (SHIFT - 1));
            _values[i] =
                static_cast<Value>(function(static_cast<double>(std::bit_cast<float>(bits))));
        }
    }

    Value operator()(float light) const { return _values[index(light)]; }

    // The step of `light`, and the value of a step: a row of lights can be indexed first, in one
    // loop the compiler vectorises, and read after.
    static int index(float light) {
        const std::int32_t bits = std::bit_cast<std::int32_t>(std::max(light, 0.0F));
        const std::int32_t step = (bits - LOWEST_BITS) >> SHIFT;
        return static_cast<int>(std::clamp(step, 0, LAST));
    }
    static void indices(const float* __restrict lights, int count, int* __restrict out) {
        for (int i = 0; i < count; ++i) {
            out[i] = index(lights[i]);
        }
    }
    Value at(int step) const { return _values[static_cast<std::size_t>(step)]; }

private:
    static constexpr int SHIFT = 23 - STEP_BITS;
    static constexpr std::int32_t LOWEST_BITS = (127 + LOWEST_EXPONENT) << 23;
    static constexpr std::int32_t LAST = SIZE - 1;

    std::vector<Value> _values;
};

}  // namespace tondoreel
