/*
 * Makes and spoils media files for tests. One function starts the ffmpeg program and waits for it
 * to end; the other three load a whole file into memory, change bytes in place so that its length
 * stays the same, and write it back over the original. They share no state.
 */
#include "ffmpeg_fixtures.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tondoreel::testing {

bool run_ffmpeg(const std::vector<std::string>& args) {
    std::vector<std::string> words = {"ffmpeg", "-nostdin", "-loglevel", "error", "-y"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    // argv only borrows the buffers of words, so words must not grow or change from here until the
    // spawn.
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error number instead of setting errno; ENOENT here means that no
    // ffmpeg was found on the PATH, which is told apart from other start failures.
    if (spawned == ENOENT) {
        return false;
    }
    if (spawned != 0) {
        throw std::runtime_error("Could not start ffmpeg");
    }
    int status = 0;
    // A signal can interrupt the wait; without the retry, status would still be 0 and pass for a
    // successful exit while ffmpeg is running.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("ffmpeg failed");
    }
    return true;
}

void patch_mov_sample_count(const std::filesystem::path& path, std::uint32_t count) {
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // 'stts', then version and flags (4 bytes), the entry count (4), and the first entry's
    // sample count (4) and duration (4), all big-endian.
    const std::size_t box = bytes.find("stts");
    if (box == std::string::npos || box + 20 > bytes.size()) {
        throw std::runtime_error("No stts box in " + path.string());
    }
    // box is where the four letters of the type start, so 4 + 4 + 4 bytes come before the sample
    // count. A count of 300 is written as 00 00 01 2C.
    const std::size_t field = box + 12;
    for (int i = 0; i < 4; ++i) {
        bytes[field + static_cast<std::size_t>(i)] =
            static_cast<char>((count >> (24 - 8 * i)) & 0xFF);
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void patch_matroska_byte(const std::filesystem::path& path, std::uint16_t id, std::uint8_t value) {
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The element's ID, big-endian, then its size as a one-byte EBML number (0x81: 1 byte),
    // then the value. The headers, where the tags are, come before any frame's bytes.
    const std::string element = {static_cast<char>(id >> 8), static_cast<char>(id & 0xFF),
                                 static_cast<char>(0x81)};
    // For id 0x55BA this finds the bytes 55 BA 81, and the byte after them is replaced.
    const std::size_t found = bytes.find(element);
    if (found == std::string::npos || found + element.size() >= bytes.size()) {
        throw std::runtime_error("No one-byte element " + std::to_string(id) + " in " +
                                 path.string());
    }
    bytes[found + element.size()] = static_cast<char>(value);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void damage_middle(const std::filesystem::path& path) {
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // In a file of 1000 bytes, 400 up to 450 are overwritten; a file under 20 bytes stays as it
    // was, since its twentieth rounds down to 0.
    const std::size_t from = bytes.size() * 2 / 5;
    const std::size_t to = from + bytes.size() / 20;
    unsigned state = 12345;
    for (std::size_t i = from; i < to && i < bytes.size(); ++i) {
        state = state * 1103515245U + 12345U;
        bytes[i] = static_cast<char>(state >> 16);
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace tondoreel::testing
