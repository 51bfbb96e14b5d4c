#include "core/render/sector_filler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>

namespace tondoreel {

namespace {

// Rotates a vector by `quarter_turns` quarter turns counter-clockwise.
WedgeDirection rotate_quarters(WedgeDirection v, int quarter_turns) {
    for (int k = 0; k < ((quarter_turns % 4) + 4) % 4; ++k) {
        v = {-v.y, v.x};
    }
    return v;
}

// The ray at `degrees` counter-clockwise from 3 o'clock. The angle is split into whole quarter
// turns, applied exactly, and a remainder of at most 45 degrees, so the axis directions come out
// exact and the result is symmetric under quarter turns.
WedgeDirection direction_at(double degrees) {
    const double quarters = std::round(degrees / 90.0);
    const double remainder = (degrees - 90.0 * quarters) * (std::numbers::pi / 180.0);
    const auto scale = static_cast<double>(WEDGE_DIRECTION_SCALE);
    const WedgeDirection v{std::llround(std::cos(remainder) * scale),
                           std::llround(std::sin(remainder) * scale)};
    return rotate_quarters(v, static_cast<int>(quarters));
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

std::int64_t ceil_div(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) == (b < 0))) ? q + 1 : q;
}

// Largest w >= 0 with w^2 <= value, for 0 <= value < 2^52.
std::int64_t isqrt(std::int64_t value) {
    auto w = static_cast<std::int64_t>(std::sqrt(static_cast<double>(value)));
    while (w * w > value) {
        --w;
    }
    while ((w + 1) * (w + 1) <= value) {
        ++w;
    }
    return w;
}

// A closed range of horizontal offsets; empty when lo > hi.
struct Span {
    std::int64_t lo;
    std::int64_t hi;
};

// Narrows `span` to the offsets px with k * px <= m.
void keep_at_most(Span& span, std::int64_t k, std::int64_t m) {
    if (k > 0) {
        span.hi = std::min(span.hi, floor_div(m, k));
    } else if (k < 0) {
        span.lo = std::max(span.lo, ceil_div(m, k));
    } else if (m < 0) {
        span.hi = span.lo - 1;
    }
}

// The offsets of one row (py upward, as in WedgeDirection) inside the wedge, within `row`.
// Same inequalities as in_wedge, solved for px: start.y * px <= start.x * py and
// end.y * px >= end.x * py.
Span wedge_span(WedgeDirection start, WedgeDirection end, std::int64_t py, Span row) {
    keep_at_most(row, start.y, start.x * py);
    keep_at_most(row, -end.y, -end.x * py);
    return row;
}

// A colour's pixel repeated, so that a run is painted with a few fixed-size copies instead of one
// store per channel.
class PixelPattern {
public:
    static constexpr int PIXELS = 32;

    PixelPattern(RgbColor color, int channels) : _channels(channels) {
        const std::uint8_t pixel[4] = {color.r, color.g, color.b, 255};
        for (int k = 0; k < PIXELS; ++k) {
            std::memcpy(&_bytes[static_cast<std::size_t>(k) * static_cast<std::size_t>(channels)],
                        pixel, static_cast<std::size_t>(channels));
        }
    }

    // Writes `count` pixels from `dst` on.
    void paint(std::uint8_t* dst, std::int64_t count) const {
        const auto block = static_cast<std::size_t>(PIXELS) * static_cast<std::size_t>(_channels);
        for (; count >= PIXELS; count -= PIXELS, dst += block) {
            std::memcpy(dst, _bytes.data(), block);
        }
        std::memcpy(dst, _bytes.data(),
                    static_cast<std::size_t>(count) * static_cast<std::size_t>(_channels));
    }

private:
    int _channels;
    std::array<std::uint8_t, static_cast<std::size_t>(PIXELS) * 4> _bytes{};
};

}  // namespace

std::vector<WedgeDirection> wedge_boundaries(std::size_t wedge_count) {
    std::vector<WedgeDirection> boundaries;
    boundaries.reserve(wedge_count);
    const double angle_per_wedge = 360.0 / static_cast<double>(wedge_count);
    for (std::size_t i = 0; i < wedge_count; ++i) {
        boundaries.push_back(direction_at(static_cast<double>(i) * angle_per_wedge - 90.0));
    }
    return boundaries;
}

bool in_disc(std::int64_t dx, std::int64_t dy, std::int64_t radius) {
    return radius >= 0 && dx * dx + dy * dy <= radius * radius;
}

bool in_wedge(WedgeDirection start, WedgeDirection end, std::int64_t dx, std::int64_t dy) {
    if (start == end) {
        return true;  // a single wedge: the whole turn
    }
    const std::int64_t px = dx;
    const std::int64_t py = -dy;
    return start.x * py - start.y * px >= 0 && px * end.y - py * end.x >= 0;
}

void fill_wedges(RasterView raster, std::span<const RgbColor> colors) {
    if (colors.empty()) {
        throw std::invalid_argument("At least one colour is needed to paint a palette");
    }
    const std::int64_t centre = raster.size / 2;
    const std::int64_t radius = centre - 2;
    if (radius < 0) {
        return;
    }

    std::vector<PixelPattern> patterns;
    patterns.reserve(colors.size());
    for (const RgbColor& color : colors) {
        patterns.emplace_back(color, raster.channels);
    }

    const std::vector<WedgeDirection> boundaries = wedge_boundaries(colors.size());
    const std::size_t n = colors.size();
    const auto row_bytes = static_cast<std::size_t>(raster.size) * raster.channels;
    const auto channels = static_cast<std::size_t>(raster.channels);

    for (std::int64_t dy = -radius; dy <= radius; ++dy) {
        const std::int64_t half_width = isqrt(radius * radius - dy * dy);
        const Span row{-half_width, half_width};
        std::uint8_t* row_start = raster.pixels +
                                  static_cast<std::size_t>(centre + dy) * row_bytes +
                                  static_cast<std::size_t>(centre) * channels;
        for (std::size_t i = 0; i < n; ++i) {
            const Span span =
                (n == 1) ? row : wedge_span(boundaries[i], boundaries[(i + 1) % n], -dy, row);
            if (span.lo <= span.hi) {
                patterns[i].paint(row_start + span.lo * raster.channels, span.hi - span.lo + 1);
            }
        }
    }
}

}  // namespace tondoreel
