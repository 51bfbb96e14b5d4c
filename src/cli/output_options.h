#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>

#include "cli_options.h"

namespace tondoreel {

// The options that choose what a run writes besides the disc in PNG: the shape and format of
// the palettes, a strip's height, and the colours as a CSV table.
struct OutputOptions {
    QCommandLineOption shape;
    QCommandLineOption strip_height;
    QCommandLineOption format;
    QCommandLineOption csv;

    OutputOptions();
};

// Puts the options into the table of --help: shape, strip height and format after -t (the
// look of the image), --csv after --colors-only (what it changes).
void insert_output_options(QList<QCommandLineOption>& table, const OutputOptions& o);

// Reads the options into `options` (whose --colors-only and --json are already read); returns
// the first problem found, empty when there is none.
QString read_output_options(const QCommandLineParser& parser, const OutputOptions& o,
                            CliOptions& options);

}  // namespace tondoreel
