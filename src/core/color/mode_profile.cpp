#include "core/color/mode_profile.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include "core/color/pixel_filters.h"

namespace tondoreel {

namespace {

// Counting into a dense table beats sorting the keys as long as the table stays small: 5 bits
// per channel give 32768 bins, whose 16-bit counts fit on the stack (a heap table of that size
// would be handed back to the system and fetched again on every call). Finer binning, or a pool
// too large for 16-bit counts, falls back to sorting.
constexpr int MAX_TABLE_BITS = 15;
using TableCount = std::uint16_t;
constexpr std::size_t MAX_TABLE_PIXELS = std::numeric_limits<TableCount>::max();

// Bins are numbered by their channels' kept bits, R highest, so that bin order equals the order
// of the packed keys R * 65536 + G * 256 + B, which decides ties.
struct Binning {
    int bits;
    int shift;

    std::uint32_t bin(const Pixel& p) const {
        return (std::uint32_t(p[0] >> shift) << (2 * bits)) |
               (std::uint32_t(p[1] >> shift) << bits) | std::uint32_t(p[2] >> shift);
    }

    RgbColor lower_end(std::uint32_t bin) const {
        const std::uint32_t mask = (1u << bits) - 1;
        return {std::uint8_t(((bin >> (2 * bits)) & mask) << shift),
                std::uint8_t(((bin >> bits) & mask) << shift), std::uint8_t((bin & mask) << shift)};
    }
};

// The commonest bin, the lowest one among equally common bins.
std::uint32_t commonest_by_table(PixelView pixels, const Binning& binning) {
    std::array<TableCount, std::size_t(1) << MAX_TABLE_BITS> counts{};
    // The leader is kept while counting, which spares a scan of the whole table.
    std::uint32_t best = 0;
    TableCount best_count = 0;
    for (const Pixel& p : pixels) {
        const std::uint32_t bin = binning.bin(p);
        const TableCount count = ++counts[bin];
        if (count > best_count || (count == best_count && bin < best)) {
            best = bin;
            best_count = count;
        }
    }
    return best;
}

std::uint32_t commonest_by_sorting(PixelView pixels, const Binning& binning) {
    std::vector<std::uint32_t> bins(pixels.size());
    std::transform(pixels.begin(), pixels.end(), bins.begin(),
                   [&binning](const Pixel& p) { return binning.bin(p); });
    std::sort(bins.begin(), bins.end());
    std::uint32_t best = bins.front();
    std::size_t best_count = 0;
    for (auto run = bins.begin(); run != bins.end();) {
        const auto run_end = std::upper_bound(run, bins.end(), *run);
        const auto count = std::size_t(run_end - run);
        if (count > best_count) {
            best = *run;
            best_count = count;
        }
        run = run_end;
    }
    return best;
}

}  // namespace

ModeProfile::ModeProfile(bool filter_extremes, int quantization_bits)
    : filter_extremes(filter_extremes), quantization_bits(quantization_bits) {
    if (quantization_bits < 1 || quantization_bits > 8) {
        throw std::invalid_argument("Mode quantization_bits must be between 1 and 8");
    }
}

RgbColor ModeProfile::extract(PixelView pixels) const {
    if (pixels.empty()) {
        return {};
    }
    PixelArray filtered;
    if (filter_extremes) {
        filtered = filter_extreme_pixels(pixels, 20, 235);
        pixels = filtered;
    }
    const Binning binning{quantization_bits, 8 - quantization_bits};
    const bool small_table =
        3 * quantization_bits <= MAX_TABLE_BITS && pixels.size() <= MAX_TABLE_PIXELS;
    const std::uint32_t winner =
        small_table ? commonest_by_table(pixels, binning) : commonest_by_sorting(pixels, binning);
    return binning.lower_end(winner);
}

}  // namespace tondoreel
