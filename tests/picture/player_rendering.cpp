/*
 * Plays a clip in mpv on a virtual display, takes a screenshot of the window for each frame, and
 * codes the shots into one lossless video. The work is handed over through files in `folder`: the
 * Lua script goes in first, the player leaves numbered PNGs in `shots`, and ffmpeg reads them back
 * in number order. Absent tools give an empty result, while a tool that starts and then fails
 * raises an exception.
 */
#include "player_rendering.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ffmpeg_fixtures.h"

namespace tondoreel::testing {

namespace {

// Shoots the window a quarter of a second after each frame is shown (time for the window to be
// drawn), the first, then each next second, sought exactly; quits after the last frame.
constexpr const char* SHOOTER = R"(local n = 0
local count = 0
local dir = mp.get_opt("shots")
local function shoot()
    mp.commandv("screenshot-to-file", string.format("%s/f%04d.png", dir, n), "window")
    n = n + 1
    if n >= count then mp.command("quit") else
        mp.commandv("seek", tostring(n), "absolute+exact") end
end
mp.register_event("playback-restart", function()
    if count == 0 then count = mp.get_property_number("estimated-frame-count", 1) end
    mp.add_timeout(0.25, shoot)
end)
)";

bool installed(const char* program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) {
        return false;
    }
    std::string folders = path;
    std::size_t start = 0;
    // The last folder has no colon after it, so `end` is clamped to the length and `start` then
    // passes it, which ends the loop. For "/a:/b" the pieces are 0 to 2 and 3 to 5, then `start`
    // is 6 against a length of 5. An empty piece leaves the bare program name, looked up in the
    // current directory.
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::filesystem::path candidate =
            std::filesystem::path(folders.substr(start, end - start)) / program;
        if (access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// Takes `words` by value because argv needs writable pointers into strings that outlive the spawn.
// It blocks until the child ends, and throws unless the child exits with status 0.
void run(std::vector<std::string> words) {
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error number directly, so the result is tested here and not errno.
    if (spawned != 0) {
        throw std::runtime_error("Could not start " + words[0]);
    }
    int status = 0;
    // A signal can interrupt the wait before the child has ended; going on then would read a
    // status that was never filled in.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(words[0] + " failed");
    }
}

}  // namespace

std::optional<std::filesystem::path> player_rendering(const std::filesystem::path& clip,
                                                      const std::filesystem::path& folder,
                                                      int width, int height) {
    if (!installed("mpv") || !installed("xvfb-run")) {
        return std::nullopt;
    }
    const std::filesystem::path shots = folder / "shots";
    const std::filesystem::path runtime = folder / "runtime";
    std::filesystem::create_directories(shots);
    std::filesystem::create_directories(runtime);
    // The XDG convention wants the runtime directory open to its owner alone.
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    const std::filesystem::path script = folder / "shoot.lua";
    // The temporary stream closes at the end of this statement, so the script is complete on disc
    // before mpv loads it.
    std::ofstream(script) << SHOOTER;
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    // Tests run side by side: each looks for a free display from a number of its own, so that
    // two servers do not race for the same one.
    const std::string display = std::to_string(100 + getpid() % 20000);
    // Each program starts the next one, so a failure of the player comes back as the status that
    // `run` checks. A hang ends after 300 seconds with a non-zero status from timeout. The player
    // stays paused: the script alone moves it on, by seeking.
    run({"env",
         "XDG_RUNTIME_DIR=" + runtime.string(),
         "timeout",
         "300",
         "xvfb-run",
         "-a",
         "-n",
         display,
         "-s",
         "-screen 0 640x480x24",
         "mpv",
         "--no-config",
         "--really-quiet",
         "--vo=gpu",
         "--gpu-context=x11egl",
         "--hwdec=no",
         "--pause",
         "--keep-open=yes",
         "--geometry=" + size,
         "--no-border",
         "--video-unscaled=yes",
         "--osd-level=0",
         "--dither-depth=no",
         "--tone-mapping=bt.2390",
         "--hdr-compute-peak=no",
         "--target-trc=bt.1886",
         "--target-prim=bt.709",
         "--script=" + script.string(),
         "--script-opts=shots=" + shots.string(),
         clip.string()});
    const std::filesystem::path shown = folder / "player.mp4";
    // One shot a second restores the clip's timing. The matrix used for the conversion and the one
    // tagged on the stream agree, so a decoder gets back the colours of the shots.
    run_ffmpeg({"-framerate", "1", "-i", (shots / "f%04d.png").string(), "-vf",
                "scale=out_color_matrix=bt601:out_range=tv,format=yuv444p", "-c:v", "libx264",
                "-qp", "0", "-colorspace", "smpte170m", "-color_primaries", "bt709", "-color_trc",
                "bt709", shown.string()});
    return shown;
}

}  // namespace tondoreel::testing
