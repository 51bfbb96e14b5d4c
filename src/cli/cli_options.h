#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "core/color/color_profile.h"
#include "core/video/video_processor.h"
#include "input_shard.h"

namespace tondoreel {

// Everything the command line asks for, checked and in the program's own units.
struct CliOptions {
    ProfileType profile = DEFAULT_PROFILE;
    int resolution = 4000;
    std::optional<std::filesystem::path> output_dir;
    bool transparent = false;
    int cpu_percent = 100;
    int wedges = NUM_WEDGES;
    bool json = false;
    bool colors_only = false;  // implies json
    bool quiet = false;
    bool verbose = false;             // let the decoder libraries' own messages through
    bool strict = false;              // a palette made from fewer frames than planned is a failure
    bool skip_existing = false;       // leave videos whose palette is already there
    bool recursive = false;           // folders stand for the videos anywhere below them
    bool keep_tree = false;           // palettes under -o at their video's place below its argument
    std::optional<InputShard> shard;  // only the K-th of every N videos
    // Videos and folders, as given (bytes that are not UTF-8 kept as in batch/name_text.h): the
    // arguments first, then the names read from --files-from.
    QStringList inputs;
    // --from-colors: draw palettes from these colour lines instead of scanning videos.
    std::optional<QString> colors_source;
    // --seed: where the random choices of each video's scan start; absent, they are unseeded.
    std::optional<std::uint64_t> seed;
};

// What the parser made of an argument vector.
struct CliParseOutcome {
    enum Kind { RUN, HELP, VERSION, USAGE_ERROR };
    Kind kind = RUN;
    CliOptions options;  // for RUN
    QString error;       // for USAGE_ERROR: one line saying what is wrong
    QString help;        // the full help text, for HELP
};

inline constexpr int MIN_RESOLUTION = 16;
inline constexpr int MAX_RESOLUTION = 16384;
inline constexpr int MIN_WEDGES = 1;
inline constexpr int MAX_WEDGES = 3600;
// Seeds fit 32 bits, so a JSON reader of any language gets them back exactly.
inline constexpr std::uint64_t MAX_SEED = 4294967295;

// Parses `arguments` (program name first). Needs a QCoreApplication for the program's name
// and version in the help text. Checks that the output folder exists and reads the name list
// of --files-from ("-" is standard input), whose unreadable file is a usage error too.
CliParseOutcome parse_cli_options(const QStringList& arguments);

// Every option of the command line, in the order --help lists them, with the names, value
// name and description --help shows. The manual page's OPTIONS are generated from it.
QList<QCommandLineOption> cli_option_table();

// The profile whose display name matches `name` in any letter case.
std::optional<ProfileType> profile_from_any_case(const QString& name);

}  // namespace tondoreel
