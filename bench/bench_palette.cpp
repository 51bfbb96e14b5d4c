// Palette rendering and saving, measured side by side in one run:
//   render  = PaletteRenderer::render (raster in huge pages) against the same filling on a
//             plain std::vector raster, whose first touch costs a page fault per 4 KiB
//   save    = PaletteRenderer::save (our settings, compressed in one band per core) against, on
//             the same raster and through the same atomic save, so only the encoding differs:
//             - the single-thread writer palettes were saved with before (libpng, our settings)
//             - the same banded writer with one band (the bands' format without the threads)
//             - libpng's defaults: what a program gets that sets nothing (zlib level 6,
//               adaptive filters, the filtered strategy)
//             - libpng at level 9 with adaptive filters, everything else as it comes
// Prints "@summary|..." lines for scripts/bench.sh.
//   grid    = every row filter with the zlib strategies, the measurement behind our choice
// Colours: 360 distinct random colours (seeded), or a smooth gradient with --colors gradient.
//
// Usage: bench_palette [--rounds R] [--colors random|gradient] [--grid] [--wide]
//   --grid  adds the filter/strategy grid at 4000 and 8000 (slow: minutes)
//   --wide  adds rows wider than deflate's window: 10000 and 16384 (slow: many minutes)

#include <fcntl.h>
#include <time.h>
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
#include <thread>
#include <tuple>
#include <vector>

#include "core/png/png_band_writer.h"
#include "core/render/palette_renderer.h"
#include "core/render/sector_filler.h"
#include "core/save/atomic_file.h"
#include "libpng_writer.h"

namespace {

using namespace tondoreel;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The defaults make a run without arguments: two rounds, random colours, and only the 2000 px
// grids, since main draws those without consulting `grid`. `grid` and `wide` are independent, so
// either can be given alone.
struct Options {
    int rounds = 2;
    std::string colors = "random";
    bool grid = false;
    bool wide = false;
};

// An option that takes a value matches only when another argument follows it. A trailing
// `--rounds` therefore falls through to the last branch, which prints the usage and exits with
// status 2, as an unknown option does.
Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc) {
            // atoi gives 0 for text that is no number, and max lifts that to 1. At least one round
            // must run, because the minima in best_of, Writer and free_core_estimate start at
            // 1e300 and would otherwise be printed as results.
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

// Both kinds give exactly 360 colours, one per wedge. Only the word "gradient" selects the smooth
// set; any other word gives the random one.
std::vector<RgbColor> bench_colors(const std::string& kind) {
    std::vector<RgbColor> colors;
    if (kind == "gradient") {
        // Neighbouring wedges close in colour, as in most videos.
        for (int i = 0; i < 360; ++i) {
            // One full turn over the 360 wedges, so red and green close up again where the last
            // wedge meets the first. Red stays within 28..228 and green within 38..218, so the
            // casts to a byte cannot overflow. Blue is a ramp instead: wedge 0 gives 0, wedge 180
            // gives 127, wedge 359 gives 254.
            const double t = i * 2.0 * 3.141592653589793 / 360.0;
            colors.push_back({static_cast<std::uint8_t>(128 + 100 * std::sin(t)),
                              static_cast<std::uint8_t>(128 + 90 * std::sin(2 * t + 1)),
                              static_cast<std::uint8_t>(i * 255 / 360)});
        }
        return colors;
    }
    // The standard fixes the output of mt19937 for a given seed, so each run gets the same colours
    // and file sizes can be compared between runs.
    std::mt19937 random(2024);
    std::set<std::tuple<int, int, int>> seen;
    // Runs until 360 colours are kept, not for 360 draws, because a repeated colour is thrown away
    // and drawn again.
    while (colors.size() < 360) {
        // Each channel keeps the low 8 bits of its own draw. Inside braces the draws are evaluated
        // from left to right, so red, green and blue take them in a fixed order; a plain function
        // call would not promise that.
        const RgbColor c{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                         static_cast<std::uint8_t>(random())};
        // insert reports false in `second` for a colour already in the set.
        if (seen.insert({c.r, c.g, c.b}).second) {
            colors.push_back(c);
        }
    }
    return colors;
}

// Wall time on a clock that never steps back. Whatever the callable creates and destroys is
// included, so setup that should not count has to be done before the call.
double seconds_of(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Keeps the minimum rather than the mean, since other load on the machine can only add time to a
// round. With rounds of 12, 10 and 15 ms the result is 10 ms.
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

// The same atomic write as PaletteRenderer::save, with libpng's single-thread writer.
std::size_t save_with(const PaletteImage& img, const fs::path& path, const LibpngOptions& options) {
    // Opening and committing the file happen inside the work that save_table times, so this writer
    // pays for the atomic save just as the banded one does.
    AtomicFile file(path);
    const std::size_t bytes =
        write_png(file, {img.pixels.data(), img.size, img.size, img.channels}, options);
    file.commit();
    return bytes;
}

// The same atomic write with the banded writer and our settings, in `bands` bands.
std::size_t save_in_bands(const PaletteImage& img, const fs::path& path, int bands) {
    AtomicFile file(path);
    const std::size_t bytes =
        write_png_in_bands(file, {img.pixels.data(), img.size, img.size, img.channels},
                           PngOptions::smallest_for(img.size, img.channels), bands);
    file.commit();
    return bytes;
}

// Counts the bytes and keeps none.
class CountingSink final : public ByteSink {
public:
    void write(const std::uint8_t*, std::size_t length) override { bytes += length; }
    std::size_t bytes = 0;
};

// Declared ahead because free_core_estimate calls it before its definition further down.
double process_cpu_seconds();

// What our save would take with every core free: the bands' least processor times, each band's
// rows compressed alone on this thread, shared out over the threads (which take bands in turn),
// but never less than the slowest band; over the single-thread writer's least processor time.
// An estimate for a loaded machine, where the threads cannot all run at once.
double free_core_estimate(const PaletteImage& img, int bands, unsigned threads, int rounds,
                          double single_cpu) {
    double slowest = 0;
    double total = 0;
    // Held as size_t so that the offset `first * row_bytes` below is computed in that type too.
    const std::size_t row_bytes = static_cast<std::size_t>(img.size) * img.channels;
    for (int b = 0; b < bands; ++b) {
        // Each band ends where the next one starts, so the rows are covered once, without gap or
        // overlap, even when they do not divide evenly. With 2000 rows in 3 bands: 0 to 666, 666
        // to 1333 and 1333 to 2000.
        const int first = static_cast<int>(static_cast<long long>(img.size) * b / bands);
        const int end = static_cast<int>(static_cast<long long>(img.size) * (b + 1) / bands);
        double least = 1e300;
        for (int r = 0; r < rounds; ++r) {
            CountingSink sink;
            const double before = process_cpu_seconds();
            // The band is passed as an image of its own, with full width and `end - first` rows,
            // in a single band. The settings still come from the size of the whole image, so that
            // every band is compressed as part of that image and not as a small one.
            write_png_in_bands(
                sink, {img.pixels.data() + first * row_bytes, img.size, end - first, img.channels},
                PngOptions::smallest_for(img.size, img.channels), 1);
            // The minimum is taken per band, so the rounds that count may differ from band to
            // band.
            least = std::min(least, process_cpu_seconds() - before);
        }
        slowest = std::max(slowest, least);
        total += least;
    }
    // No more threads can be busy than there are bands, and hardware_concurrency may return 0,
    // which counts as one thread. Eight bands of 1 s on 4 threads share out to 2 s. Bands of 1, 1
    // and 2 s on 8 threads share out to 1.33 s, but the slowest band raises the result to 2 s.
    const double shared = total / std::min<double>(bands, std::max(threads, 1u));
    return std::max(slowest, shared) / single_cpu;
}

// Encoding alone, into a scratch file.
std::size_t encode_with(const PaletteImage& img, const fs::path& path,
                        const LibpngOptions& options) {
    // The grid reuses one path for all its entries; O_TRUNC empties the file so that nothing of a
    // longer earlier result stays behind the new one.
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

// For each size and mode this times three things: a complete render, the same filling on a new
// vector, and the filling alone on memory already in use. The gap between the first and the last
// is what getting and releasing the raster costs.
void render_table(const std::vector<RgbColor>& colors, int rounds) {
    std::printf("\nRender, 360 wedges (best of %d, ms)\n", rounds);
    std::printf("%6s %5s | %12s %14s %9s | %10s\n", "size", "mode", "render", "plain vector",
                "ratio", "fill only");
    for (const int size : {2000, 4000, 8000}) {
        for (const bool transparent : {false, true}) {
            const int channels = transparent ? 4 : 3;
            // The renderer and its image live only inside the lambda, so allocating and freeing
            // the raster are part of every round, as they are for the vector below.
            const double ours = best_of(rounds, [&] {
                const PaletteImage img = PaletteRenderer(size).render(colors, transparent);
            });
            // The vector writes zeros to all its bytes before fill_wedges starts, so this figure
            // holds one full pass over the raster more than the filling itself.
            const double plain = best_of(rounds, [&] {
                std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * channels,
                                                 0);
                fill_wedges({pixels.data(), size, channels}, colors);
            });
            // Rendered outside the timing, so its pages have already been touched. The rounds
            // below write the same colours over them again.
            PaletteImage warm = PaletteRenderer(size).render(colors, transparent);
            const double fill = best_of(rounds, [&] {
                fill_wedges({warm.pixels.data(), size, channels}, colors);
            });
            // The ratio is ours / plain, so a value below 1 means that render is the faster one.
            std::printf("%6d %5s | %12.1f %14.1f %9.2f | %10.1f\n", size, mode_name(transparent),
                        ours * 1e3, plain * 1e3, ours / plain, fill * 1e3);
            std::fflush(stdout);
        }
    }
}

// Adds up the processor time of all threads of the process, so over an interval it can exceed the
// elapsed time: four threads busy for 1 s count as 4 s.
double process_cpu_seconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// One way of saving: its best time over the rounds, the processor time of that round (all
// threads) and the size of its file.
struct Writer {
    // save_table sets only the name and the save function; the remaining fields start from the
    // defaults here and are updated by each call of run.
    const char* name;
    std::function<std::size_t(const PaletteImage&, const fs::path&)> save;
    double best = 1e300;
    double best_cpu = 0;       // of the round with the best time
    double least_cpu = 1e300;  // over all rounds
    std::size_t bytes = 0;

    // One call is one round. The processor clock is read outside seconds_of, so reading it does
    // not add to the wall time.
    void run(const PaletteImage& img, const fs::path& path) {
        const double cpu_before = process_cpu_seconds();
        const double time = seconds_of([&] { bytes = save(img, path); });
        const double cpu = process_cpu_seconds() - cpu_before;
        // Kept apart from best_cpu because the two serve different ends. The cpu/wall column needs
        // both figures from one round, while free_core_estimate divides by the least processor
        // time, whichever round it came from.
        least_cpu = std::min(least_cpu, cpu);
        if (time < best) {
            best = time;
            best_cpu = cpu;
        }
    }
};

const char* verdict(bool met) {
    return met ? "met" : "NOT MET";
}

// Each size and mode is rendered once, then saved by five writers over all rounds. The main table
// is printed as results arrive; the libpng comparison and the summary lines are collected as
// strings and printed at the end, so they do not break into the table.
void save_table(const std::vector<RgbColor>& colors, int rounds, const fs::path& dir) {
    const unsigned cores = std::thread::hardware_concurrency();
    std::vector<std::string> summary;          // against libpng
    std::vector<std::string> summary_threads;  // against the single-thread writer
    std::printf(
        "\nRender + save, best of %d. ours = PaletteRenderer::save (%u cores); single = the "
        "single-thread\nwriter palettes were saved with before (libpng, same settings); "
        "1 band = ours on one thread;\ncpu/wall = processor time of all our threads / elapsed "
        "time (how many cores the save had); free-core est. = processor time of the bands "
        "compressed\nalone, shared over the threads / processor time of the single-thread writer, "
        "what the time ratio would be with every core free\n",
        rounds, cores);
    std::printf("%6s %5s | %9s | %5s %9s %8s %11s | %9s %11s | %9s | %10s %10s | %14s | %s\n",
                "size", "mode", "render ms", "bands", "ours ms", "cpu/wall", "ours bytes",
                "single ms", "single bytes", "1 band ms", "time ratio", "size ratio",
                "free-core est.", "goal");
    std::vector<std::string> baseline_rows;
    for (const int size : {2000, 4000, 8000}) {
        for (const bool transparent : {false, true}) {
            const PaletteRenderer renderer(size);
            PaletteImage img;
            // A single render, timed once and not over the rounds. All writers then save this same
            // image.
            const double render = seconds_of([&] { img = renderer.render(colors, transparent); });
            const int bands = png_band_count({img.pixels.data(), size, size, img.channels}, cores);
            // The order matters: the references after the rounds pick the writers by index, so a
            // new writer belongs at the end.
            std::vector<Writer> writers = {
                {"ours",
                 [&](const PaletteImage& i, const fs::path& p) {
                     renderer.save(i, p);
                     // The byte count is read back from the finished file, and this lookup falls
                     // within the timed work.
                     return static_cast<std::size_t>(fs::file_size(p));
                 }},
                {"single",
                 [](const PaletteImage& i, const fs::path& p) {
                     return save_with(i, p, PngOptions::smallest_for(i.size, i.channels));
                 }},
                {"one band",
                 [](const PaletteImage& i, const fs::path& p) { return save_in_bands(i, p, 1); }},
                {"libpng defaults",
                 [](const PaletteImage& i, const fs::path& p) {
                     return save_with(i, p, libpng_defaults());
                 }},
                {"libpng level 9 adaptive",
                 [](const PaletteImage& i, const fs::path& p) {
                     return save_with(i, p, libpng_level9_adaptive());
                 }},
            };
            for (int r = 0; r < rounds; ++r) {  // in turn, so that all see the same noise
                for (Writer& writer : writers) {
                    writer.run(img, dir / "bench.png");
                }
            }
            const Writer& ours = writers[0];
            const Writer& single = writers[1];
            const Writer& one_band = writers[2];
            const Writer& defaults = writers[3];
            const Writer& level9 = writers[4];
            auto ratio = [](double a, double b) { return a / b; };
            const double time_ratio = ratio(ours.best, single.best);
            const double size_ratio =
                ratio(static_cast<double>(ours.bytes), static_cast<double>(single.bytes));
            // Only the 8000 px RGBA case has a time goal; the other five are judged by size alone.
            const bool time_goal = size == 8000 && transparent;
            // Has to come after the rounds, because it divides by the least processor time that
            // the single-thread writer reached in them.
            const double estimate = free_core_estimate(img, bands, cores, rounds, single.least_cpu);
            // A size ratio of 1.005 with a time ratio of 0.8 is met at 4000 px, but not at 8000 px
            // RGBA, where the time must also be at most 0.6.
            const bool met = size_ratio <= 1.01 && (!time_goal || time_ratio <= 0.6);
            std::printf(
                "%6d %5s | %9.1f | %5d %9.1f %8.2f %11zu | %9.1f %11zu | %9.1f | %10.3f %10.3f | "
                "%14.3f | %s\n",
                size, mode_name(transparent), render * 1e3, bands, ours.best * 1e3,
                ours.best_cpu / ours.best, ours.bytes, single.best * 1e3, single.bytes,
                one_band.best * 1e3, time_ratio, size_ratio, estimate, verdict(met));
            std::fflush(stdout);
            // One buffer serves three lines in turn. Each is copied into a string before the next
            // snprintf overwrites it, and snprintf cuts off at the buffer's size instead of
            // writing past it.
            char line[512];
            std::snprintf(
                line, sizeof line,
                "@summary|Palette %d %s on %u cores: time and bytes, ours / single-thread "
                "writer|%.3f and %.3f (save had %.2f cores; with every core free: %.3f)|bytes "
                "<= 1.01%s|%s",
                size, mode_name(transparent), cores, time_ratio, size_ratio,
                ours.best_cpu / ours.best, estimate, time_goal ? ", time <= 0.6" : "",
                met ? "met" : "NOT met");
            summary_threads.emplace_back(line);

            const double default_time = ratio(ours.best, defaults.best);
            const double default_size =
                ratio(static_cast<double>(ours.bytes), static_cast<double>(defaults.bytes));
            const double level9_time = ratio(ours.best, level9.best);
            const double level9_size =
                ratio(static_cast<double>(ours.bytes), static_cast<double>(level9.bytes));
            // Both ratios must be strictly below 1, so a tie is not met. The level 9 ratios are
            // printed for information and do not enter the verdict.
            const bool default_met = default_time < 1 && default_size < 1;
            std::snprintf(
                line, sizeof line,
                "%6d %5s | %9.1f %11zu | %9.1f %11zu | %10.3f %10.3f | %10.3f %10.3f | %s", size,
                mode_name(transparent), defaults.best * 1e3, defaults.bytes, level9.best * 1e3,
                level9.bytes, default_time, default_size, level9_time, level9_size,
                verdict(default_met));
            baseline_rows.emplace_back(line);
            std::snprintf(line, sizeof line,
                          "@summary|Palette %d %s: time and bytes, ours / libpng defaults (level "
                          "6)|%.3f and %.3f (against level 9 adaptive: %.3f and %.3f)|both < 1|%s",
                          size, mode_name(transparent), default_time, default_size, level9_time,
                          level9_size, default_met ? "met" : "NOT met");
            summary.emplace_back(line);
        }
    }
    std::printf(
        "\nThe same runs against libpng: defaults = level 6, adaptive filters, filtered strategy "
        "(what a\nprogram gets that sets nothing); level 9 = level 9, the rest as it comes. "
        "Ratios are ours / theirs\n");
    // The two headings of width 21 each span a pair of ratio columns: 10 + 1 space + 10.
    std::printf("%6s %5s | %9s %11s | %9s %11s | %21s | %21s | %s\n", "size", "mode", "default ms",
                "bytes", "level9 ms", "bytes", "vs defaults time size", "vs level 9 time size",
                "goal");
    for (const std::string& row : baseline_rows) {
        std::printf("%s\n", row.c_str());
    }
    std::printf("\n");
    for (const std::string& line : summary) {
        std::printf("%s\n", line.c_str());
    }
    for (const std::string& line : summary_threads) {
        std::printf("%s\n", line.c_str());
    }
    std::fflush(stdout);
}

// Three cases arise from the two fields. With both set, that filter and strategy are used; with
// only the strategy, the filtering is adaptive; without a strategy, the entry stands for libpng
// left to itself and grid_table does not look at the filter.
struct GridEntry {
    std::optional<PngFilter> filter;      // absent: libpng adaptive filtering
    std::optional<PngStrategy> strategy;  // absent: libpng's defaults, with no filter named
};

// Six filter choices, the last being the empty optional for adaptive filtering, times three
// strategies, plus one entry with neither: 19 encodings per grid.
std::vector<GridEntry> full_grid() {
    std::vector<GridEntry> grid;
    for (const std::optional<PngFilter> filter :
         {std::optional(PngFilter::NONE), std::optional(PngFilter::SUB),
          std::optional(PngFilter::UP), std::optional(PngFilter::AVERAGE),
          std::optional(PngFilter::PAETH), std::optional<PngFilter>()}) {
        for (const PngStrategy strategy :
             {PngStrategy::DEFAULT, PngStrategy::FILTERED, PngStrategy::RLE}) {
            grid.push_back({filter, strategy});
        }
    }
    grid.push_back({std::nullopt, std::nullopt});
    return grid;
}

// The candidates that matter once a row no longer fits in deflate's window.
std::vector<GridEntry> wide_grid() {
    // Deflate looks back at most 32,768 bytes. An RGBA row of 8000 px takes 32,000 bytes, so the
    // row above is still in reach; at 10000 px it takes 40,000 and is not. The UP filter works on
    // the difference from the row above, so it can still use that row.
    return {{PngFilter::NONE, PngStrategy::DEFAULT},
            {PngFilter::UP, PngStrategy::DEFAULT},
            {PngFilter::UP, PngStrategy::RLE},
            {PngFilter::SUB, PngStrategy::RLE},
            {std::nullopt, std::nullopt}};
}

// Renders one image and encodes it once per entry through encode_with, so the times contain no
// atomic save and carry the noise of a single run.
void grid_table(const std::vector<RgbColor>& colors, int size, bool transparent,
                const std::vector<GridEntry>& grid, const fs::path& dir) {
    const PaletteImage img = PaletteRenderer(size).render(colors, transparent);
    const PngOptions chosen = PngOptions::smallest_for(size, img.channels);
    std::printf("\nEncoder settings at %d %s, level 9 (one run each; * = our choice)\n", size,
                mode_name(transparent));
    std::printf("  %-9s %-9s | %9s %12s\n", "filter", "strategy", "ms", "bytes");
    for (const GridEntry& entry : grid) {
        // Passed on as constructed when the entry has no strategy.
        LibpngOptions options;
        if (entry.strategy) {
            options.filter = entry.filter;
            // Exactly one of the two holds: either a fixed filter is set or adaptive filtering is
            // on.
            options.adaptive_filter = !entry.filter;
            options.strategy = entry.strategy;
        }
        std::size_t bytes = 0;
        const double time =
            seconds_of([&] { bytes = encode_with(img, dir / "grid.png", options); });
        // The first test keeps adaptive and plain libpng entries from being starred; the others
        // need both filter and strategy to equal the chosen ones.
        const bool ours =
            entry.filter && options.filter == chosen.filter && options.strategy == chosen.strategy;
        // The temporary strings behind c_str() live until the end of this whole statement, so the
        // pointers stay valid while printf reads them. Storing such a pointer in a variable first
        // would leave it dangling.
        std::printf("%c %-9s %-9s | %9.1f %12zu\n", ours ? '*' : ' ',
                    !entry.strategy ? "libpng"
                    : entry.filter  ? std::string(to_string(*entry.filter)).c_str()
                                    : "adaptive",
                    entry.strategy ? std::string(to_string(*entry.strategy)).c_str() : "adaptive",
                    time * 1e3, bytes);
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    const std::vector<RgbColor> colors = bench_colors(options.colors);
    // The process id keeps the files of two benchmarks running at once apart.
    const fs::path dir =
        fs::temp_directory_path() / ("bench-palette-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::printf("Palette benchmark: 360 %s colours\n", options.colors.c_str());

    render_table(colors, options.rounds);
    save_table(colors, options.rounds, dir);
    // The small grids run every time, in both modes; the larger ones need their option.
    for (const bool transparent : {false, true}) {
        grid_table(colors, 2000, transparent, full_grid(), dir);
    }
    if (options.grid) {
        grid_table(colors, 4000, true, full_grid(), dir);
        grid_table(colors, 8000, true, full_grid(), dir);
    }
    if (options.wide) {
        // Only RGBA at this size, since an RGB row of 10000 px takes 30,000 bytes and still fits
        // in the window. At 16384 px both modes exceed it, with 49,152 and 65,536 bytes a row; the
        // RGBA raster alone takes 1 GiB.
        grid_table(colors, 10000, true, wide_grid(), dir);
        grid_table(colors, 16384, false, wide_grid(), dir);
        grid_table(colors, 16384, true, wide_grid(), dir);
    }
    fs::remove_all(dir);
    return 0;
}
