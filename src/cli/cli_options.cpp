/*
 * Turns the command line's arguments into a CliParseOutcome: a run with its options, a call for
 * help or the version, or a usage error with its text. parse_cli_options() registers the Options
 * table through describe(), lets Qt split the arguments, and then has read_values() check the
 * values and fill CliOptions and the RunSettings in it. The helpers report a problem as text,
 * empty for none, and the first problem ends the reading. Single values are checked before
 * combinations, and the list of --files-from is read last. listed() gives the parser,
 * cli_option_table() and the message about unknown options the same table.
 */
#include "cli_options.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QRegularExpression>
#include <functional>
#include <tuple>

#include "batch/name_text.h"
#include "name_list.h"
#include "output_options.h"
#include "unknown_argument.h"

namespace tondoreel {

namespace {

QString profile_name(ProfileType type) {
    return QString::fromUtf8(display_name(type));
}

// "Average, Mode, ... or Weighted", from the profile table.
QString profile_choices() {
    return QString::fromStdString(joined_profile_names(", ", " or "));
}

// Each member both declares an option and serves as the key for asking the parser about it later.
// The ranges in the help texts come from the limits that read_values() checks, so a changed limit
// changes both together.
struct Options {
    // The last argument is the default that value() answers when the option is absent, so a
    // default goes through the same check as typed text. isSet() stays false for it, which is how
    // combination_error() tells a typed --profile from the default.
    QCommandLineOption profile{
        {"p", "profile"},
        QStringLiteral("Colour profile: %1, in any letter case (default: %2).")
            .arg(profile_choices(), profile_name(DEFAULT_PROFILE)),
        "NAME",
        profile_name(DEFAULT_PROFILE)};
    QCommandLineOption resolution{
        {"r", "resolution"},
        QStringLiteral("Side of the palette image in pixels, %1 to %2 (default: %3).")
            .arg(RESOLUTION_LIMIT.low)
            .arg(RESOLUTION_LIMIT.high)
            .arg(DEFAULT_RESOLUTION),
        "N",
        QString::number(DEFAULT_RESOLUTION)};
    QCommandLineOption output_dir{{"o", "output-dir"},
                                  "Existing folder for the palettes (default: beside each video).",
                                  "DIR"};
    QCommandLineOption keep_tree{"keep-tree",
                                 "With -o: each palette goes in the folders of its video below the "
                                 "folder argument it was found in (of its name, for a video named "
                                 "directly), created as needed, so that videos of the same name "
                                 "in different folders keep apart."};
    QCommandLineOption transparent{{"t", "transparent"},
                                   "Transparent background instead of black."};
    // The command has a default of its own here. As value() always has a text to answer,
    // read_values() always replaces the cpu_limit that RunSettings starts with.
    QCommandLineOption cpu{"cpu",
                           QStringLiteral("CPU usage limit in percent, %1 to %2 (default: %3).")
                               .arg(CPU_PERCENT_LIMIT.low)
                               .arg(CPU_PERCENT_LIMIT.high)
                               .arg(CLI_DEFAULT_CPU_PERCENT),
                           "PERCENT", QString::number(CLI_DEFAULT_CPU_PERCENT)};
    QCommandLineOption wedges{"wedges",
                              QStringLiteral("Number of wedges, %1 to %2 (default: %3).")
                                  .arg(WEDGE_LIMIT.low)
                                  .arg(WEDGE_LIMIT.high)
                                  .arg(NUM_WEDGES),
                              "N", QString::number(NUM_WEDGES)};
    // This and --end have no default value: read_time_range() asks isSet() and leaves the mark of
    // an absent option as it was.
    QCommandLineOption start{"start",
                             "Begin the wedges at TIME into each video: seconds, "
                             "[HH:]MM:SS[.frac] or a percent of its length such as 5% "
                             "(default: 0). JSON lines record the range.",
                             "TIME"};
    QCommandLineOption end{"end",
                           "End the wedges at TIME, in the same forms (default: the end); a "
                           "time past a video's length fails that video.",
                           "TIME"};
    QCommandLineOption crop_bars{"crop-bars",
                                 "Leave black bars (letterbox, pillarbox) out of the colours, "
                                 "found in frames spread over each video. JSON lines record "
                                 "the picture's crop."};
    // DEFAULT_READ_TIMEOUT is held in seconds, so count() gives 60, the unit the option takes.
    // Held in milliseconds it would put 60000 in the help and in the default.
    QCommandLineOption read_timeout{
        "read-timeout",
        QStringLiteral("Give up on a video whose reading shows no progress for SEC seconds, %1 to "
                       "%2 (default: %3): it fails, and the next video is read.")
            .arg(READ_TIMEOUT_LIMIT.low)
            .arg(READ_TIMEOUT_LIMIT.high)
            .arg(DEFAULT_READ_TIMEOUT.count()),
        "SEC", QString::number(DEFAULT_READ_TIMEOUT.count())};
    QCommandLineOption no_tone_map{
        "no-tone-map",
        "Read HDR videos (PQ, HLG) without tone mapping them to SDR, as earlier versions did: "
        "their palettes come out dim and washed out."};
    QCommandLineOption shown_colors{
        "shown-colors",
        "Read every video as players show it: with its own matrix (BT.601, BT.709, BT.2020), "
        "range and primaries, untagged HD as BT.709. JSON lines say which reading made the "
        "colours when it is not the plain one."};
    QCommandLineOption json{"json",
                            "Print one JSON object per video on standard output: video, profile, "
                            "output and colors, or video and error."};
    QCommandLineOption colors_only{"colors-only",
                                   "Only compute the colours and print them as JSON; write no "
                                   "image (implies --json)."};
    QCommandLineOption quiet{{"q", "quiet"},
                             "No progress and no result lines; failures are still reported."};
    QCommandLineOption verbose{"verbose", "Also show the video libraries' own diagnostics."};
    QCommandLineOption strict{"strict",
                              "Count a palette made from fewer frames than planned (some "
                              "wedges black) as a failure."};
    QCommandLineOption skip_existing{"skip-existing",
                                     "Skip every video whose palette file is already there, "
                                     "without opening the video (to resume a run)."};
    QCommandLineOption recursive{{"R", "recursive"},
                                 "Folders stand for the supported videos anywhere below them, "
                                 "folder by folder in name order; links to folders below them "
                                 "are not followed."};
    QCommandLineOption files_from{"files-from",
                                  "Also process the videos and folders named in FILE, one per "
                                  "line (- for standard input).",
                                  "FILE"};
    QCommandLineOption null{{"0", "null"}, "The names in --files-from end with NUL, not newline."};
    QCommandLineOption shard{"shard",
                             "Process only the K-th of every N videos, counted after folders and "
                             "lists are read (1 <= K <= N): N processes, K = 1 to N, share one "
                             "list.",
                             "K/N"};
    QCommandLineOption from_colors{
        "from-colors",
        "Draw the palettes from the JSON lines that --colors-only printed (FILE, or - for "
        "standard input) instead of scanning videos again; each palette goes into the -o "
        "folder (else the working folder), named after its video's file name.",
        "FILE"};
    QCommandLineOption seed{
        "seed",
        QStringLiteral("Start the random choices of Dominant from N, 0 to %1, at each video, so "
                       "that the same N gives the same colours in every run; JSON lines record "
                       "it.")
            .arg(MAX_SEED),
        "N"};
    // Ours rather than Qt's, which would also offer --help-all for the toolkit's own options.
    QCommandLineOption help{{"h", "help"}, "Displays this help."};
    // Ours too, with Qt's text, so that the table below holds every option --help lists.
    QCommandLineOption version{{"v", "version"}, "Displays version information."};
    OutputOptions output;  // --shape, --strip-height, --format, --csv
};

// Every option in the order --help lists them; the manual page is generated from this list.
QList<QCommandLineOption> listed(const Options& o) {
    QList<QCommandLineOption> list;
    // An option missing from this list is unknown to the parser and absent from --help, even when
    // Options declares it. Those of OutputOptions are added by the call below, which works on the
    // list already filled.
    list = {o.profile,      o.resolution,  o.output_dir,   o.keep_tree,     o.transparent,
            o.cpu,          o.wedges,      o.start,        o.end,           o.crop_bars,
            o.read_timeout, o.no_tone_map, o.shown_colors, o.json,          o.colors_only,
            o.quiet,        o.verbose,     o.strict,       o.skip_existing, o.recursive,
            o.files_from,   o.null,        o.shard,        o.from_colors,   o.seed,
            o.help,         o.version};
    insert_output_options(list, o.output);
    return list;
}

// Must run before the help text is made and before the arguments are parsed, since both use what
// is registered here.
void describe(QCommandLineParser& parser, const Options& o) {
    parser.setApplicationDescription(
        "Turns videos into circular colour-timeline palettes (PNG images).\n"
        "A folder stands for the supported videos directly inside it, by name.\n"
        "Exit status: 0 all done, 1 some file failed or results could not be written,\n"
        "2 bad usage, 130 interrupted.");
    parser.addOptions(listed(o));
    // Qt uses this for the help text only and does not demand such an argument. That at least one
    // input is given is checked at the end of read_values().
    parser.addPositionalArgument("VIDEO_OR_FOLDER",
                                 "Video files, and folders whose videos are processed.",
                                 "VIDEO_OR_FOLDER...");
}

// A whole number within `limit` written with decimal digits only.
std::optional<int> whole_number_in(const QString& text, RunLimit limit) {
    // Nine digits reach 999999999 at most, which fits an int, so toInt() below cannot overflow.
    // Signs, decimal points and an empty text do not match. For the resolution, "+16" fails here,
    // while "16385" matches and is refused by the limit of 16384; leading zeros are accepted.
    static const QRegularExpression DIGITS(QStringLiteral("^[0-9]{1,9}$"));
    if (!DIGITS.match(text).hasMatch()) {
        return std::nullopt;
    }
    const int value = text.toInt();
    if (!limit.admits(value)) {
        return std::nullopt;
    }
    return value;
}

// A seed from 0 to MAX_SEED written with decimal digits only.
std::optional<std::uint64_t> seed_from(const QString& text) {
    // Ten digits reach 9999999999, more than 32 bits hold, so the number is read into 64 bits and
    // only then compared with MAX_SEED. The digit count merely keeps the conversion from
    // overflowing; the comparison sets the bound.
    static const QRegularExpression DIGITS(QStringLiteral("^[0-9]{1,10}$"));
    if (!DIGITS.match(text).hasMatch()) {
        return std::nullopt;
    }
    const qulonglong value = text.toULongLong();
    if (value > MAX_SEED) {
        return std::nullopt;
    }
    return value;
}

// The user's text goes in last: each arg() fills the lowest marker left in the string, so a "%2"
// typed by the user and put in earlier would be filled with a limit.
QString range_error(const QString& what, RunLimit limit, const QString& given) {
    return QStringLiteral("%1 must be a whole number from %2 to %3, not '%4'")
        .arg(what)
        .arg(limit.low)
        .arg(limit.high)
        .arg(given);
}

// Both texts go in with one arg() call, which does not look for markers in what it has just
// inserted, so a "%2" in the given name stays as typed.
QString profile_error(const QString& given) {
    return QStringLiteral("Unknown profile '%1'; choose one of: %2")
        .arg(given, QString::fromStdString(joined_profile_names(", ")));
}

// An option that takes a whole number within a limit of the run, and where its value goes.
struct WholeNumberOption {
    // Not owned: points into the Options of the parse under way, which must outlive this entry.
    const QCommandLineOption* option;
    // The subject that begins range_error()'s sentence, as in "Resolution must be a whole number
    // from 16 to 16384, not '5'".
    const char* what;
    RunLimit limit;
    // Called only with a value that `limit` admits, so it stores without checking again.
    std::function<void(int)> store;
};

// Options that make no sense together; empty when there are none.
QString combination_error(const QCommandLineParser& parser, const Options& o) {
    // The checks here ask isSet(), never value(), so that defaults do not count as a choice of the
    // user. Their order decides which clash is named when there are several.
    if (parser.isSet(o.null) && !parser.isSet(o.files_from)) {
        return QStringLiteral("--null only applies to --files-from");
    }
    if (parser.isSet(o.keep_tree) && !parser.isSet(o.output_dir)) {
        return QStringLiteral("--keep-tree needs -o: without it each palette is beside its video");
    }
    if (parser.isSet(o.skip_existing) && parser.isSet(o.colors_only)) {
        return QStringLiteral("--skip-existing needs palette files; --colors-only writes none");
    }
    // From here on the rules concern --from-colors alone, so a command without it is done.
    if (!parser.isSet(o.from_colors)) {
        return {};
    }
    if (parser.isSet(o.colors_only)) {
        return QStringLiteral("--from-colors draws palettes; --colors-only draws none");
    }
    if (parser.isSet(o.profile)) {
        return QStringLiteral(
            "--from-colors takes each palette's profile from its line, not "
            "from --profile");
    }
    if (parser.isSet(o.seed)) {
        return QStringLiteral("--seed applies to a scan; --from-colors computes no colours");
    }
    // These shape how a video is read, and with --from-colors none is. Each has a single, long
    // name, so the first name fits behind the two dashes of the message. A further scan option
    // belongs in this list, or it would be accepted and have no effect.
    for (const QCommandLineOption* reading :
         {&o.no_tone_map, &o.shown_colors, &o.start, &o.end, &o.crop_bars}) {
        if (parser.isSet(*reading)) {
            return QStringLiteral("--%1 applies to a scan; --from-colors reads no video")
                .arg(reading->names().constFirst());
        }
    }
    // --recursive names no input itself but only says how folders are searched, so it is refused
    // along with them.
    if (!parser.positionalArguments().isEmpty() || parser.isSet(o.files_from) ||
        parser.isSet(o.recursive)) {
        return QStringLiteral("--from-colors takes no videos or folders: its lines name them");
    }
    return {};
}

// --start and --end into the run's time range; the first problem found, if any.
QString read_time_range(const QCommandLineParser& parser, const Options& o, TimeRange& range) {
    // Each tuple ties an option to the mark it fills and to the word its error begins with. `mark`
    // points into the caller's range, so the assignment below writes there directly.
    for (const auto& [option, mark, what] :
         {std::tuple{&o.start, &range.start, "Start"}, {&o.end, &range.end, "End"}}) {
        if (!parser.isSet(*option)) {
            continue;
        }
        const QString text = parser.value(*option);
        *mark = parse_time_mark(text.toStdString());
        // A text that cannot be parsed has already replaced the mark with an empty one. That does
        // no harm, because the error returned here keeps the options from being run.
        if (!*mark) {
            return QStringLiteral(
                       "%1 must be seconds, [HH:]MM:SS[.frac] or a percent of the length such "
                       "as 5%, not '%2'")
                .arg(what, text);
        }
    }
    // Both ends are in place only now, so the range can be judged as a whole. An empty answer
    // means no problem, as everywhere in these helpers.
    return QString::fromStdString(range_usage_error(range));
}

// Fills `options` from the parsed values; returns the first problem found, if any.
QString read_values(const QCommandLineParser& parser, const Options& o, CliOptions& options) {
    const QString profile_text = parser.value(o.profile);
    const auto profile = profile_from_any_case(profile_text);
    if (!profile) {
        return profile_error(profile_text);
    }
    // A reference into the caller's options: each value is stored as soon as it is accepted. After
    // an error the options are therefore partly filled and must not be used.
    RunSettings& run = options.run;
    run.profile_type = *profile;

    // One loop gives these options the same check and the same wording. The first bad one in this
    // order is reported: with both --resolution 5 and --wedges 0, only the resolution is named.
    // The lambdas hold `run` by reference and are used inside the loop only.
    for (const WholeNumberOption& number : {
             WholeNumberOption{&o.resolution, "Resolution", RESOLUTION_LIMIT,
                               [&run](int value) { run.resolution = value; }},
             WholeNumberOption{&o.cpu, "CPU limit", CPU_PERCENT_LIMIT,
                               [&run](int value) { run.cpu_limit = cpu_limit_of_percent(value); }},
             WholeNumberOption{&o.wedges, "Wedge count", WEDGE_LIMIT,
                               [&run](int value) { run.num_wedges = value; }},
             WholeNumberOption{
                 &o.read_timeout, "Read timeout", READ_TIMEOUT_LIMIT,
                 [&run](int value) { run.read_timeout = std::chrono::seconds(value); }},
         }) {
        // For an absent option this is its default text. Without --read-timeout it is "60", which
        // lies within 1 to 86400 and is stored as 60 s, held as 60000 ms.
        const QString text = parser.value(*number.option);
        const auto value = whole_number_in(text, number.limit);
        if (!value) {
            return range_error(number.what, number.limit, text);
        }
        number.store(*value);
    }

    // Without -o the folder stays absent, which means beside each video; an empty path would be a
    // different setting.
    if (parser.isSet(o.output_dir)) {
        const QString dir_text = parser.value(o.output_dir);
        const std::filesystem::path dir = exact_path(dir_text);
        std::error_code ignored;
        // The overload with an error code does not throw: a path that cannot be looked at counts
        // as missing. Existence is asked before the kind, so that a plain file of that name gets
        // the second message rather than this one.
        if (dir_text.isEmpty() || !std::filesystem::exists(dir, ignored)) {
            return QStringLiteral("Output folder does not exist: '%1'").arg(dir_text);
        }
        if (!std::filesystem::is_directory(dir, ignored)) {
            return QStringLiteral("Output folder is not a folder: '%1'").arg(dir_text);
        }
        run.output_folder = dir;
    }

    if (QString error = read_time_range(parser, o, run.time_range); !error.isEmpty()) {
        return error;
    }
    run.crop_bars = parser.isSet(o.crop_bars);
    run.transparent_bg = parser.isSet(o.transparent);
    // The option switches tone mapping off while the setting says it is on, hence the negation:
    // without --no-tone-map, HDR is tone-mapped.
    run.color_request.tone_map_hdr = !parser.isSet(o.no_tone_map);
    run.color_request.shown_colors = parser.isSet(o.shown_colors);
    // A run that only computes colours is held as one without images; plan_run() then leaves its
    // entries' output paths empty.
    run.write_images = !parser.isSet(o.colors_only);
    options.json = parser.isSet(o.json) || options.colors_only();
    // Called once the settings above have their values, as it is handed the whole of `options` and
    // not just its own part.
    if (QString problem = read_output_options(parser, o.output, options); !problem.isEmpty()) {
        return problem;
    }
    options.quiet = parser.isSet(o.quiet);
    options.verbose = parser.isSet(o.verbose);
    options.strict = parser.isSet(o.strict);
    options.skip_existing = parser.isSet(o.skip_existing);
    options.recursive = parser.isSet(o.recursive);
    options.keep_tree = parser.isSet(o.keep_tree);
    // Only the text is turned into K and N here. The share is counted out later, once folders and
    // lists have been read.
    if (parser.isSet(o.shard)) {
        const QString text = parser.value(o.shard);
        options.shard = shard_from_text(text);
        if (!options.shard) {
            return QStringLiteral("Shard must be K/N, whole numbers with 1 <= K <= N, not '%1'")
                .arg(text);
        }
    }
    // The names from the command line come first; those of a list are appended further down, so
    // this order carries over to the inputs.
    options.inputs = parser.positionalArguments();
    // Without --seed the setting stays absent, which is not the same as seed 0. The test below
    // asks whether there is a value, not whether it is zero, so "0" is accepted.
    if (parser.isSet(o.seed)) {
        const QString text = parser.value(o.seed);
        run.random_seed = seed_from(text);
        if (!run.random_seed) {
            return QStringLiteral("Seed must be a whole number from 0 to %1, not '%2'")
                .arg(MAX_SEED)
                .arg(text);
        }
    }
    // Comes before any list is opened: a command that is refused anyway does not first read a file
    // or wait for names on standard input.
    if (QString clash = combination_error(parser, o); !clash.isEmpty()) {
        return clash;
    }
    // Leaves before the checks on inputs, which would otherwise end this run with "No video or
    // folder given". combination_error() has already refused videos and folders beside it. Only
    // the source's name is kept here; its lines are not read yet.
    if (parser.isSet(o.from_colors)) {
        options.colors_source = parser.value(o.from_colors);
        return {};
    }
    if (parser.isSet(o.files_from)) {
        const QString list = parser.value(o.files_from);
        // The list is read during parsing, so one that cannot be read is a usage error and no run
        // starts.
        const NameList names = read_name_list(list, parser.isSet(o.null));
        if (!names.error.isEmpty()) {
            return QStringLiteral("Cannot read the list '%1': %2").arg(list, names.error);
        }
        options.inputs += names.names;
        // Counts the names of the command line too: an empty list is an error only when nothing
        // was named there either.
        if (options.inputs.isEmpty()) {
            return QStringLiteral("The list '%1' names no video or folder").arg(list);
        }
    }
    // Reached with no names only when --files-from is absent, since the branch above has its own
    // message for that case.
    if (options.inputs.isEmpty()) {
        return QStringLiteral("No video or folder given");
    }
    return {};
}

}  // namespace

// What the caller may use depends on `kind`: the options are complete for RUN only, and `error`
// has a text for USAGE_ERROR only. The help text is there for every kind.
CliParseOutcome parse_cli_options(const QStringList& arguments) {
    QCommandLineParser parser;
    const Options o;
    describe(parser, o);

    CliParseOutcome outcome;
    // Taken before parsing, so that a usage error carries it as well.
    outcome.help = parser.helpText();
    // parse() only reports failure, unlike Qt's process(), which would print a message and end the
    // program itself. The caller thus keeps control of output and exit status.
    if (!parser.parse(arguments)) {
        outcome.kind = CliParseOutcome::USAGE_ERROR;
        // With no unknown name the failure is of another sort, such as an option without its
        // value, and Qt's own text says so.
        outcome.error = parser.unknownOptionNames().isEmpty()
                            ? parser.errorText()
                            : unknown_argument_error(arguments, listed(o), parser.errorText());
        return outcome;
    }
    // Asked before any value is checked, so --help works beside a bad value such as --resolution
    // 5. An unknown option beside it is still a usage error, since parsing has failed by then.
    // Given both, help wins over the version.
    if (parser.isSet(o.help)) {
        outcome.kind = CliParseOutcome::HELP;
        return outcome;
    }
    if (parser.isSet(o.version)) {
        outcome.kind = CliParseOutcome::VERSION;
        return outcome;
    }
    // The text alone decides the kind, so a problem reported with an empty text would start the
    // run.
    outcome.error = read_values(parser, o, outcome.options);
    outcome.kind = outcome.error.isEmpty() ? CliParseOutcome::RUN : CliParseOutcome::USAGE_ERROR;
    return outcome;
}

// The list holds copies, so it outlives the temporary Options it is made from.
QList<QCommandLineOption> cli_option_table() {
    return listed(Options{});
}

// Gives no value for a name that is not in the table, which read_values() turns into the error
// listing the choices.
std::optional<ProfileType> profile_from_any_case(const QString& name) {
    return profile_named(name.toStdString(), NameMatch::ANY_LETTER_CASE);
}

}  // namespace tondoreel
