#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "batch/run_settings.h"
#include "core/color/color_profile.h"
#include "input_shard.h"

namespace tondoreel {

// A command runs at full speed unless asked otherwise: no window has to stay responsive.
inline constexpr int CLI_DEFAULT_CPU_PERCENT = MAX_CPU_PERCENT;

// The run a command makes before its options change it. Its stop also abandons the save under
// way: whoever interrupts a command wants it to end now, and the stopped save leaves neither a
// file nor a temporary behind.
inline RunSettings command_run_settings() {
    RunSettings run;
    run.cpu_limit = cpu_limit_of_percent(CLI_DEFAULT_CPU_PERCENT);
    run.cancel_saves = true;
    return run;
}

// Everything the command line asks for, checked and in the program's own units.
struct CliOptions {
    // -p, -r, -o, -t, --cpu, --wedges, --start, --end, --crop-bars, --read-timeout and --seed;
    // --colors-only writes no images.
    RunSettings run = command_run_settings();
    bool json = false;  // implied by --colors-only
    bool csv = false;   // --colors-only --csv: the colours as a CSV table instead of JSON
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

    // --colors-only: the colours are the result, no palette is written.
    bool colors_only() const { return !run.write_images; }
};

// What the parser made of an argument vector.
struct CliParseOutcome {
    enum Kind { RUN, HELP, VERSION, USAGE_ERROR };
    Kind kind = RUN;
    CliOptions options;  // for RUN
    QString error;       // for USAGE_ERROR: one line saying what is wrong
    QString help;        // the full help text, for HELP
};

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
