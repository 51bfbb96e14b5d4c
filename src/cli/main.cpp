// tondoreel: the command-line front end. Same worker, naming and messages as the window.

#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstring>

#include "batch/given_up_threads.h"
#include "batch/name_text.h"
#include "batch/waiting_limits.h"
#include "cli_options.h"
#include "cli_run.h"
#include "color_lines.h"
#include "core/video/decoder_log.h"
#include "input_files.h"
#include "input_shard.h"
#include "input_tree.h"
#include "interrupt_watcher.h"
#include "library_output.h"
#include "output_stream.h"
#include "tondoreel_version.h"

namespace {

using tondoreel::CliParseOutcome;

// Results; their failure is the run's business (CliRun reports it).
tondoreel::OutputStream g_out(STDOUT_FILENO);
// Progress and failures: a failure to write them has nowhere to be reported.
tondoreel::OutputStream g_err(STDERR_FILENO);

// Where the program's own lines go once the libraries' output is filtered; read by the
// interrupt watcher's thread.
std::atomic<int> g_terminal_fd{STDERR_FILENO};
// Set when the run has reported how it ended.
std::atomic<bool> g_run_finished{false};
// -q: an interrupt that has to end the process says nothing either.
std::atomic<bool> g_quiet{false};

// A stop that a stuck library call keeps from taking effect ends the process here, as an
// interrupted run ends: no temporary left behind, "Cancelled", status 130.
[[noreturn]] void end_interrupted() {
    if (!g_quiet.load() && !g_run_finished.load()) {
        // On a terminal the progress bar is cleared first, as a run that ends itself does.
        static constexpr char CLEAR_LINE[] = "\r\x1b[K";
        const int fd = g_terminal_fd.load();
        if (::isatty(fd) == 1) {
            [[maybe_unused]] const ssize_t cleared = ::write(fd, CLEAR_LINE, sizeof CLEAR_LINE - 1);
        }
        [[maybe_unused]] const ssize_t ignored =
            ::write(fd, tondoreel::CANCELLED_LINE, sizeof tondoreel::CANCELLED_LINE - 1);
    }
    tondoreel::end_process_now(tondoreel::EXIT_INTERRUPTED);
}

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
            // What is wrong, and where to read more: the whole help would push the message
            // itself off the screen.
            write_err(QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n")
                          .arg(QCoreApplication::applicationName(),
                               tondoreel::terminal_text(outcome.error))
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
        arguments << tondoreel::exact_text_from_bytes(argv[i]);
    }
    return arguments;
}

// The colour lines of --from-colors; an unreadable or malformed source ends the command.
std::optional<std::vector<tondoreel::ColorLine>> colors_to_draw(const QString& source) {
    tondoreel::ColorLines colors = tondoreel::read_color_lines_from(source);
    if (!colors.error.isEmpty()) {
        write_err(QStringLiteral("tondoreel: %1: %2\n")
                      .arg(tondoreel::terminal_text(source), tondoreel::terminal_text(colors.error))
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

    // From here on a signal ends the command, even while a list or a folder is being read.
    const tondoreel::InterruptWatcher watcher(tondoreel::INTERRUPT_GRACE, end_interrupted);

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
    } else {
        tondoreel::show_decoder_errors();
    }
    g_quiet.store(options.quiet);
    // --verbose asks for the libraries' lines even with -q.
    const tondoreel::LibraryOutputFilter library_output(options.quiet && !options.verbose);
    g_err = tondoreel::OutputStream(library_output.terminal_fd());
    g_terminal_fd.store(library_output.terminal_fd());

    std::vector<tondoreel::ColorLine> colors;
    if (options.colors_source) {
        auto lines = colors_to_draw(*options.colors_source);
        if (!lines) {
            return tondoreel::EXIT_BAD_USAGE;
        }
        colors = std::move(*lines);
    }

    // A walk of a large tree takes a while, and an interrupt during it must end the command at
    // once, as it does during the run.
    const auto interrupted = [&watcher] { return watcher.signalled(); };
    tondoreel::InputSet inputs =
        options.keep_tree
            ? tondoreel::collect_inputs_keeping_tree(options.inputs, options.recursive, interrupted)
            : tondoreel::collect_inputs(options.inputs, options.recursive, interrupted);
    if (inputs.interrupted) {
        g_run_finished.store(true);  // the watcher must not say it again
        if (!options.quiet) {
            write_err(tondoreel::CANCELLED_LINE);
        }
        return tondoreel::EXIT_INTERRUPTED;
    }
    if (options.shard) {
        // Every shard reports the arguments that yield nothing: any of them may have held its
        // videos.
        tondoreel::keep_shard(inputs.videos, *options.shard);
        tondoreel::keep_shard(colors, *options.shard);
    }
    tondoreel::CliRun run(options, std::move(inputs), write_out, write_err,
                          ::isatty(library_output.terminal_fd()) == 1, std::move(colors));
    QObject::connect(&watcher, &tondoreel::InterruptWatcher::interrupted, &run,
                     &tondoreel::CliRun::interrupt);
    QObject::connect(&run, &tondoreel::CliRun::finished, &app, [] { g_run_finished.store(true); });
    QObject::connect(&run, &tondoreel::CliRun::finished, &app, &QCoreApplication::exit,
                     Qt::QueuedConnection);
    QTimer::singleShot(0, &run, &tondoreel::CliRun::start);
    const int status = QCoreApplication::exec();
    // Every line of the run has been written (the output streams do not buffer). A reading
    // given up on may come back at any time: it must not find the libraries taken apart.
    tondoreel::end_process_if_threads_given_up(status);
    return status;
}
