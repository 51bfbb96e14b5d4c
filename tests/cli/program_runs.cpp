/*
 * Starts the program under test in three ways, gathers its exit code and output into a Result, and
 * offers small readers for what a run prints or leaves on disk. Two ways go through QProcess and
 * share the setup in prepare; the third calls posix_spawn directly. Each reads output while the
 * program still runs, because a full pipe or terminal buffer would block the program and the wait
 * for its end would never return.
 */
#include "program_runs.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonDocument>
#include <algorithm>
#include <fstream>

#include "batch/name_text.h"
#include "test_video.h"

namespace tondoreel::testing {

namespace fs = std::filesystem;

QProcess* prepare(QProcess& process, const QStringList& arguments) {
    process.setProgram(QStringLiteral(TONDOREEL_PROGRAM));
    process.setArguments(arguments);
    return &process;
}

Result run(const QStringList& arguments, const QByteArray& input) {
    QProcess process;
    prepare(process, arguments)->start();
    process.write(input);
    // Once the written bytes are delivered, the program sees end of input and can stop reading.
    // The -1 in the wait below lifts QProcess's default limit of 30 seconds.
    process.closeWriteChannel();
    process.waitForFinished(-1);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

Result run_raw(const std::vector<std::string>& arguments) {
    std::vector<std::string> all{TONDOREEL_PROGRAM};
    all.insert(all.end(), arguments.begin(), arguments.end());
    // These pointers lead into the strings of `all`, which must not change after they are taken.
    // The list has to end with a null pointer.
    std::vector<char*> argv;
    argv.reserve(all.size() + 1);
    for (std::string& argument : all) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    int out[2];
    int err[2];
    // Close-on-exec keeps the pipe ends themselves out of the program; the copies made by adddup2
    // do not carry the flag and stay open as its outputs.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);

    Result result;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    QByteArray* sinks[2] = {&result.out, &result.err};
    int open_pipes = 2;
    // Waits on both pipes at once, so that a full one cannot stall the program while the other is
    // being read. End of file arrives only because the parent's write ends were closed above.
    while (spawned == 0 && open_pipes > 0 && ::poll(fds, 2, -1) > 0) {
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, n);
            } else {
                ::close(fds[i].fd);
                // poll skips negative descriptors, so a finished pipe no longer wakes the loop.
                fds[i].fd = -1;
                --open_pipes;
            }
        }
    }
    for (const pollfd& p : fds) {
        if (p.fd >= 0) {
            ::close(p.fd);
        }
    }
    int status = 0;
    // Reaps the child after its pipes are drained. A failed spawn or an end by signal leaves
    // exit_code at its initial -1.
    if (spawned == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        result.exit_code = WEXITSTATUS(status);
    }
    return result;
}

bool run_on_terminal(const QStringList& arguments, Result& result,
                     const std::function<void(const QByteArray&, qint64)>& on_output) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) {
        return false;
    }
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        ::close(master);
        return false;
    }
    const std::string terminal = ::ptsname(master);

    QProcess process;
    prepare(process, arguments);
    // Runs in the child after QProcess has connected its own pipes and before the program is
    // loaded, so only standard error moves to the terminal.
    process.setChildProcessModifier([&terminal] {
        const int fd = ::open(terminal.c_str(), O_RDWR | O_NOCTTY);
        if (fd >= 0) {
            ::dup2(fd, STDERR_FILENO);
        }
    });
    process.start();
    QByteArray shown;
    const auto drain = [&] {
        pollfd p{master, POLLIN, 0};
        char buffer[4096];
        bool more = false;
        // The zero timeout takes just what has already arrived, so control returns quickly to the
        // wait for the process.
        while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            shown.append(buffer, n);
            more = true;
        }
        if (more && on_output) {
            on_output(shown, process.processId());
        }
    };
    while (!process.waitForFinished(20)) {
        drain();
    }
    drain();
    ::close(master);
    result = {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
              process.readAllStandardOutput(), shown};
    return true;
}

fs::path make_clip(const fs::path& path, int frames) {
    write_flat_video(path, CLIP_COLOR, frames);
    return path;
}

QString text(const fs::path& path) {
    return display_text(path);
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) {
        names.push_back(item.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

QList<QJsonObject> json_lines(const QByteArray& out) {
    QList<QJsonObject> objects;
    for (const QByteArray& line : out.split('\n')) {
        if (!line.isEmpty()) {
            // A line that does not parse stays in the list under the key "unparsable", so
            // positions still match the non-empty output lines and a failed comparison shows the
            // text.
            QJsonParseError error{};
            objects << QJsonDocument::fromJson(line, &error).object();
            if (error.error != QJsonParseError::NoError) {
                objects.back() = QJsonObject{{"unparsable", QString::fromUtf8(line)}};
            }
        }
    }
    return objects;
}

QStringList keys_of(const QJsonObject& object) {
    QStringList keys = object.keys();
    keys.sort();
    return keys;
}

std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool is_png(const fs::path& path) {
    const std::string bytes = file_bytes(path);
    const std::string signature("\x89PNG\r\n\x1a\n");
    // The length 12 is needed: the bytes begin with NUL, so without it the string would be empty
    // and ends_with would hold for every file.
    const std::string end("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    return bytes.size() > signature.size() + end.size() && bytes.starts_with(signature) &&
           bytes.ends_with(end);
}

}  // namespace tondoreel::testing
