// tondoreel: the command-line front end. Same worker, naming and messages as the window.

#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <opencv2/core/utils/logger.hpp>

#include "cli_options.h"
#include "cli_run.h"
#include "input_files.h"
#include "interrupt_watcher.h"
#include "tondoreel_version.h"

namespace {

using tondoreel::CliParseOutcome;

void write_to(std::FILE* stream, const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

void write_out(const QByteArray& bytes) {
    write_to(stdout, bytes);
}
void write_err(const QByteArray& bytes) {
    write_to(stderr, bytes);
}

// Help, version and usage errors; returns the exit status, or -1 to go on with a run.
int answer_without_running(const CliParseOutcome& outcome) {
    switch (outcome.kind) {
        case CliParseOutcome::HELP:
            write_out(outcome.help.toUtf8());
            return tondoreel::EXIT_ALL_DONE;
        case CliParseOutcome::VERSION:
            write_out(QStringLiteral("%1 %2\n")
                          .arg(QCoreApplication::applicationName(),
                               QCoreApplication::applicationVersion())
                          .toUtf8());
            return tondoreel::EXIT_ALL_DONE;
        case CliParseOutcome::USAGE_ERROR:
            write_err(QStringLiteral("%1: %2\n\n%3")
                          .arg(QCoreApplication::applicationName(), outcome.error, outcome.help)
                          .toUtf8());
            return tondoreel::EXIT_BAD_USAGE;
        case CliParseOutcome::RUN:
            break;
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    // A reader that goes away (`tondoreel --json ... | head`) must not kill the process in the
    // middle of writing a palette; the failed write to it is simply ignored.
    std::signal(SIGPIPE, SIG_IGN);
    // Every failure gets its own "PATH: message" line; the video library's diagnostics about
    // the backends it tried would only bury it. Whoever wants them sets OPENCV_LOG_LEVEL.
    if (std::getenv("OPENCV_LOG_LEVEL") == nullptr) {
        cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    }

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tondoreel"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(tondoreel::VERSION));
    QCoreApplication::setOrganizationName(QStringLiteral("Tondoreel"));

    const CliParseOutcome outcome = tondoreel::parse_cli_options(QCoreApplication::arguments());
    if (const int status = answer_without_running(outcome); status >= 0) {
        return status;
    }

    tondoreel::InterruptWatcher watcher;
    tondoreel::CliRun run(outcome.options, tondoreel::collect_inputs(outcome.options.inputs),
                          write_out, write_err, ::isatty(STDERR_FILENO) == 1);
    QObject::connect(&watcher, &tondoreel::InterruptWatcher::interrupted, &run,
                     &tondoreel::CliRun::interrupt);
    QObject::connect(&run, &tondoreel::CliRun::finished, &app, &QCoreApplication::exit,
                     Qt::QueuedConnection);
    QTimer::singleShot(0, &run, &tondoreel::CliRun::start);
    return QCoreApplication::exec();
}
