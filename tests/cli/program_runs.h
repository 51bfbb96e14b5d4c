#pragma once

// Starting the real `tondoreel` program from a test, and reading what it left behind.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/color/rgb_color.h"

namespace tondoreel::testing {

inline const RgbColor CLIP_COLOR{30, 90, 200};
inline constexpr int SHORT_CLIP_FRAMES = 12;

struct Result {
    int exit_code = -1;  // -1: ended by a signal
    QByteArray out;
    QByteArray err;
};

// Sets `process` up to start the program with `arguments` (no shell in between).
QProcess* prepare(QProcess& process, const QStringList& arguments);

// Runs the program to its end; `input` goes to its standard input.
Result run(const QStringList& arguments, const QByteArray& input = {});

// Runs the program with argument bytes exactly as given (QProcess would re-encode them as
// UTF-8), standard input empty.
Result run_raw(const std::vector<std::string>& arguments);

// Runs the program with standard error on a pseudo-terminal, as a person at a terminal
// would see it; `on_output` gets everything shown so far each time more arrives and may send
// the process a signal. Returns false when no pseudo-terminal can be had here.
bool run_on_terminal(
    const QStringList& arguments, Result& result,
    const std::function<void(const QByteArray& shown, qint64 pid)>& on_output = {});

std::filesystem::path make_clip(const std::filesystem::path& path, int frames = SHORT_CLIP_FRAMES);

QString text(const std::filesystem::path& path);
std::vector<std::string> names_in(const std::filesystem::path& folder);
QList<QJsonObject> json_lines(const QByteArray& out);
QStringList keys_of(const QJsonObject& object);
std::string file_bytes(const std::filesystem::path& path);

// A whole PNG file: its signature first and its closing IEND chunk last.
bool is_png(const std::filesystem::path& path);

}  // namespace tondoreel::testing
