// tondoreel: the command-line front end. Same worker, naming and messages as the window.

#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <csignal>
#include <cstring>

#include "cli_options.h"
#include "cli_run.h"
#include "color_lines.h"
#include "core/video/decoder_log.h"
#include "input_files.h"
#include "input_shard.h"
#include "input_tree.h"
#include "interrupt_watcher.h"
#include "name_text.h"
#include "output_stream.h"
#include "source_bytes.h"
#include "tondoreel_version.h"

namespace {

using tondoreel::CliParseOutcome;

// Results; their failure is the run's business (CliRun reports it).
tondoreel::OutputStream g_out(STDOUT_FILENO);
// Progress and failures: a failure to write them has nowhere to be reported.
tondoreel::OutputStream g_err(STDERR_FILENO);

int write_out(const QByteArray& bytes) {
    g_out.write(bytes);
    return g_out.error();
}
int write_err(const QByteArray& bytes) {
    g_err.write(bytes);
    return g_err.error();
}

// The exit status of an answer on standard output, which may not have reached anyone.
int answered(int write_error) {
    if (write_error == 0) {
        return tondoreel::EXIT_ALL_DONE;
    }
    write_err(QStringLiteral("tondoreel: Could not write the results: %1\n")
                  .arg(QString::fromLocal8Bit(std::strerror(write_error)))
                  .toUtf8());
    return tondoreel::EXIT_SOME_FAILED;
}

// Help, version and usage errors; returns the exit status, or -1 to go on with a run.
int answer_without_running(const CliParseOutcome& outcome) {
    switch (outcome.kind) {
        case CliParseOutcome::HELP:
            return answered(write_out(outcome.help.toUtf8()));
        case CliParseOutcome::VERSION:
            return answered(write_out(QStringLiteral("%1 %2\n")
                                          .arg(QCoreApplication::applicationName(),
                                               QCoreApplication::applicationVersion())
                                          .toUtf8()));
        case CliParseOutcome::USAGE_ERROR:
            write_err(QStringLiteral("%1: %2\n\n%3")
                          .arg(QCoreApplication::applicationName(),
                               tondoreel::terminal_text(outcome.error), outcome.help)
                          .toUtf8());
            return tondoreel::EXIT_BAD_USAGE;
        case CliParseOutcome::RUN:
            break;
    }
    return -1;
}

// The arguments as the program received them: Qt's own decoding would lose the bytes of a
// name that is not UTF-8, so each one is taken from argv as it stands.
QStringList arguments_of(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << tondoreel::text_from_bytes(argv[i]);
    }
    return arguments;
}

// The colour lines of --from-colors; an unreadable or malformed source ends the command.
std::optional<std::vector<tondoreel::ColorLine>> colors_to_draw(const QString& source) {
    const tondoreel::SourceBytes read = tondoreel::read_source(source);
    tondoreel::ColorLines colors = tondoreel::read_color_lines(read.bytes);
    const QString error = read.error.isEmpty() ? colors.error : read.error;
    if (!error.isEmpty()) {
        write_err(QStringLiteral("tondoreel: %1: %2\n")
                      .arg(tondoreel::terminal_text(source), tondoreel::terminal_text(error))
                      .toUtf8());
        return std::nullopt;
    }
    return std::move(colors.lines);
}

}  // namespace

int main(int argc, char** argv) {
    // A reader that goes away (`tondoreel --json ... | head`) must not kill the process in the
    // middle of writing a palette; the failed write to it is reported instead.
    std::signal(SIGPIPE, SIG_IGN);

    const QStringList arguments = arguments_of(argc, argv);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tondoreel"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(tondoreel::VERSION));
    QCoreApplication::setOrganizationName(QStringLiteral("Tondoreel"));

    const CliParseOutcome outcome = tondoreel::parse_cli_options(arguments);
    if (const int status = answer_without_running(outcome); status >= 0) {
        return status;
    }
    const tondoreel::CliOptions& options = outcome.options;
    // Every failure gets its own "PATH: message" line; what the video libraries say about the
    // backends they tried would only bury it. --verbose lets it through.
    if (!options.verbose) {
        tondoreel::silence_decoder_logging();
    }

    std::vector<tondoreel::ColorLine> colors;
    if (options.colors_source) {
        auto lines = colors_to_draw(*options.colors_source);
        if (!lines) {
            return tondoreel::EXIT_BAD_USAGE;
        }
        colors = std::move(*lines);
    }

    tondoreel::InputSet inputs =
        options.keep_tree
            ? tondoreel::collect_inputs_keeping_tree(options.inputs, options.recursive)
            : tondoreel::collect_inputs(options.inputs, options.recursive);
    if (options.shard) {
        // Every shard reports the arguments that yield nothing: any of them may have held its
        // videos.
        tondoreel::keep_shard(inputs.videos, *options.shard);
        tondoreel::keep_shard(colors, *options.shard);
    }

    tondoreel::InterruptWatcher watcher;
    tondoreel::CliRun run(options, std::move(inputs), write_out, write_err,
                          ::isatty(STDERR_FILENO) == 1, std::move(colors));
    QObject::connect(&watcher, &tondoreel::InterruptWatcher::interrupted, &run,
                     &tondoreel::CliRun::interrupt);
    QObject::connect(&run, &tondoreel::CliRun::finished, &app, &QCoreApplication::exit,
                     Qt::QueuedConnection);
    QTimer::singleShot(0, &run, &tondoreel::CliRun::start);
    return QCoreApplication::exec();
}
