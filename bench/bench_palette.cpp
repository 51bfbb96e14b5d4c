// Palette rendering and saving, measured side by side in one run:
//   render  = PaletteRenderer::render (raster in huge pages) against the same filling on a
//             plain std::vector raster, whose first touch costs a page fault per 4 KiB
//   save    = PaletteRenderer::save (our encoder settings) against libpng's defaults (adaptive
//             filtering, zlib level 9) on the same raster, through the same temporary-file-and-
//             rename path, so only the encoding differs
//   grid    = every row filter with the zlib strategies, the measurement behind our choice
// Colours: 360 distinct random colours (seeded), or a smooth gradient with --colors gradient.
//
// Usage: bench_palette [--rounds R] [--colors random|gradient] [--grid] [--wide]
//   --grid  adds the filter/strategy grid at 4000 and 8000 (slow: minutes)
//   --wide  adds rows wider than deflate's window: 10000 and 16384 (slow: many minutes)

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/render/atomic_file.h"
#include "core/render/palette_renderer.h"
#include "core/render/png_writer.h"
#include "core/render/sector_filler.h"

namespace {

using namespace tondoreel;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Options {
    int rounds = 2;
    std::string colors = "random";
    bool grid = false;
    bool wide = false;
};

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc) {
            options.rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--colors" && i + 1 < argc) {
            options.colors = argv[++i];
        } else if (arg == "--grid") {
            options.grid = true;
        } else if (arg == "--wide") {
            options.wide = true;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--rounds R] [--colors random|gradient] [--grid] [--wide]\n",
                         argv[0]);
            std::exit(2);
        }
    }
    return options;
}

std::vector<RgbColor> bench_colors(const std::string& kind) {
    std::vector<RgbColor> colors;
    if (kind == "gradient") {
        // Neighbouring wedges close in colour, as in most videos.
        for (int i = 0; i < 360; ++i) {
            const double t = i * 2.0 * 3.141592653589793 / 360.0;
            colors.push_back({static_cast<std::uint8_t>(128 + 100 * std::sin(t)),
                              static_cast<std::uint8_t>(128 + 90 * std::sin(2 * t + 1)),
                              static_cast<std::uint8_t>(i * 255 / 360)});
        }
        return colors;
    }
    std::mt19937 random(2024);
    std::set<std::tuple<int, int, int>> seen;
    while (colors.size() < 360) {
        const RgbColor c{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                         static_cast<std::uint8_t>(random())};
        if (seen.insert({c.r, c.g, c.b}).second) {
            colors.push_back(c);
        }
    }
    return colors;
}

double seconds_of(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double best_of(int rounds, const std::function<void()>& work) {
    double best = 1e300;
    for (int r = 0; r < rounds; ++r) {
        best = std::min(best, seconds_of(work));
    }
    return best;
}

const char* mode_name(bool transparent) {
    return transparent ? "RGBA" : "RGB";
}

// The same atomic write as PaletteRenderer::save, with other encoder settings.
std::size_t save_with(const PaletteImage& img, const fs::path& path, const PngOptions& options) {
    AtomicFile file(path);
    const std::size_t bytes =
        write_png(file, {img.pixels.data(), img.size, img.size, img.channels}, options);
    file.commit();
    return bytes;
}

// Encoding alone, into a scratch file.
std::size_t encode_with(const PaletteImage& img, const fs::path& path, const PngOptions& options) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror("open");
        std::exit(1);
    }
    const std::size_t bytes =
        write_png(fd, {img.pixels.data(), img.size, img.size, img.channels}, options);
    ::close(fd);
    return bytes;
}

void render_table(const std::vector<RgbColor>& colors, int rounds) {
    std::printf("\nRender, 360 wedges (best of %d, ms)\n", rounds);
    std::printf("%6s %5s | %12s %14s %9s | %10s\n", "size", "mode", "render", "plain vector",
                "ratio", "fill only");
    for (const int size : {2000, 4000, 8000}) {
        for (const bool transparent : {false, true}) {
            const int channels = transparent ? 4 : 3;
            const double ours = best_of(rounds, [&] {
                const PaletteImage img = PaletteRenderer(size).render(colors, transparent);
            });
            const double plain = best_of(rounds, [&] {
                std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * channels,
                                                 0);
                fill_wedges({pixels.data(), size, channels}, colors);
            });
            PaletteImage warm = PaletteRenderer(size).render(colors, transparent);
            const double fill = best_of(rounds, [&] {
                fill_wedges({warm.pixels.data(), size, channels}, colors);
            });
            std::printf("%6d %5s | %12.1f %14.1f %9.2f | %10.1f\n", size, mode_name(transparent),
                        ours * 1e3, plain * 1e3, ours / plain, fill * 1e3);
            std::fflush(stdout);
        }
    }
}

void save_table(const std::vector<RgbColor>& colors, int rounds, const fs::path& dir) {
    std::printf(
        "\nRender + save against libpng's defaults (adaptive filters, level 9), best of %d\n",
        rounds);
    std::printf("%6s %5s | %9s | %9s %11s | %9s %11s | %10s %10s | %s\n", "size", "mode",
                "render ms", "ours ms", "ours bytes", "libpng ms", "libpng bytes", "time ratio",
                "size ratio", "goal");
    for (const int size : {2000, 4000, 8000}) {
        for (const bool transparent : {false, true}) {
            const PaletteRenderer renderer(size);
            PaletteImage img;
            const double render = seconds_of([&] { img = renderer.render(colors, transparent); });
            const fs::path ours_path = dir / "ours.png";
            const fs::path theirs_path = dir / "libpng.png";
            double ours = 1e300;
            double theirs = 1e300;
            std::size_t theirs_bytes = 0;
            for (int r = 0; r < rounds; ++r) {  // alternate, so that both see the same noise
                ours = std::min(ours, seconds_of([&] { renderer.save(img, ours_path); }));
                theirs = std::min(theirs, seconds_of([&] {
                                      theirs_bytes = save_with(img, theirs_path,
                                                               PngOptions::libpng_defaults());
                                  }));
            }
            const auto ours_bytes = static_cast<std::size_t>(fs::file_size(ours_path));
            const bool met = ours < theirs && ours_bytes < theirs_bytes;
            std::printf("%6d %5s | %9.1f | %9.1f %11zu | %9.1f %11zu | %10.3f %10.3f | %s\n", size,
                        mode_name(transparent), render * 1e3, ours * 1e3, ours_bytes, theirs * 1e3,
                        theirs_bytes, ours / theirs,
                        static_cast<double>(ours_bytes) / static_cast<double>(theirs_bytes),
                        met ? "met" : "NOT MET");
            std::fflush(stdout);
        }
    }
}

struct GridEntry {
    std::optional<PngFilter> filter;  // absent: libpng's defaults
    PngStrategy strategy;
};

std::vector<GridEntry> full_grid() {
    std::vector<GridEntry> grid;
    for (const PngFilter filter : {PngFilter::NONE, PngFilter::SUB, PngFilter::UP,
                                   PngFilter::AVERAGE, PngFilter::PAETH, PngFilter::ADAPTIVE}) {
        for (const PngStrategy strategy :
             {PngStrategy::DEFAULT, PngStrategy::FILTERED, PngStrategy::RLE}) {
            grid.push_back({filter, strategy});
        }
    }
    grid.push_back({std::nullopt, PngStrategy::DEFAULT});
    return grid;
}

// The candidates that matter once a row no longer fits in deflate's window.
std::vector<GridEntry> wide_grid() {
    return {{PngFilter::NONE, PngStrategy::DEFAULT},
            {PngFilter::UP, PngStrategy::DEFAULT},
            {PngFilter::UP, PngStrategy::RLE},
            {PngFilter::SUB, PngStrategy::RLE},
            {std::nullopt, PngStrategy::DEFAULT}};
}

void grid_table(const std::vector<RgbColor>& colors, int size, bool transparent,
                const std::vector<GridEntry>& grid, const fs::path& dir) {
    const PaletteImage img = PaletteRenderer(size).render(colors, transparent);
    const PngOptions chosen = PngOptions::smallest_for(size, img.channels);
    std::printf("\nEncoder settings at %d %s, level 9 (one run each; * = our choice)\n", size,
                mode_name(transparent));
    std::printf("  %-9s %-9s | %9s %12s\n", "filter", "strategy", "ms", "bytes");
    for (const GridEntry& entry : grid) {
        PngOptions options;
        if (entry.filter) {
            options.filter = entry.filter;
            options.strategy = entry.strategy;
        }
        std::size_t bytes = 0;
        const double time =
            seconds_of([&] { bytes = encode_with(img, dir / "grid.png", options); });
        const bool ours =
            entry.filter && options.filter == chosen.filter && options.strategy == chosen.strategy;
        std::printf("%c %-9s %-9s | %9.1f %12zu\n", ours ? '*' : ' ',
                    entry.filter ? std::string(to_string(*entry.filter)).c_str() : "libpng",
                    entry.filter ? std::string(to_string(entry.strategy)).c_str() : "defaults",
                    time * 1e3, bytes);
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    const std::vector<RgbColor> colors = bench_colors(options.colors);
    const fs::path dir =
        fs::temp_directory_path() / ("bench-palette-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::printf("Palette benchmark: 360 %s colours\n", options.colors.c_str());

    render_table(colors, options.rounds);
    save_table(colors, options.rounds, dir);
    for (const bool transparent : {false, true}) {
        grid_table(colors, 2000, transparent, full_grid(), dir);
    }
    if (options.grid) {
        grid_table(colors, 4000, true, full_grid(), dir);
        grid_table(colors, 8000, true, full_grid(), dir);
    }
    if (options.wide) {
        grid_table(colors, 10000, true, wide_grid(), dir);
        grid_table(colors, 16384, false, wide_grid(), dir);
        grid_table(colors, 16384, true, wide_grid(), dir);
    }
    fs::remove_all(dir);
    return 0;
}
