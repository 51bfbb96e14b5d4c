// Paths that must never reach the decoder as they are: names that are not regular files (a
// FIFO would keep the decoder waiting for a writer forever) and names the decoder would read
// as a protocol rather than as a file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <system_error>

#include "case_name.h"
#include "core/video/preview_processor.h"
#include "core/video/video_open_error.h"
#include "core/video/video_processor.h"
#include "test_video.h"

namespace tondoreel::testing {
namespace {

namespace fs = std::filesystem;

const RgbColor CLIP_COLOR{180, 60, 60};
const RgbColor OTHER_COLOR{40, 90, 200};

// Far longer than any check or failed opening takes; only a hang reaches it.
constexpr auto WATCHDOG = std::chrono::seconds(30);

std::string system_text(int error) {
    return std::generic_category().message(error);
}

struct Outcome {
    bool finished = false;  // false: the watchdog fired
    std::vector<RgbColor> colors;
    std::string what;    // empty when colours came back
    std::string reason;  // VideoOpenError::reason
};

Outcome outcome_of(const std::function<std::vector<RgbColor>()>& extract) {
    Outcome outcome;
    try {
        outcome.colors = extract();
    } catch (const VideoOpenError& e) {
        outcome.what = e.what();
        outcome.reason = e.reason();
    } catch (const std::exception& e) {
        outcome.what = e.what();
    }
    outcome.finished = true;
    return outcome;
}

// Runs `extract` on a thread of its own. Should it still run when the watchdog fires, `unblock`
// is called until the thread ends (a decoder may try the same name several times), so that the
// test reports the hang instead of becoming one.
Outcome guarded(std::function<std::vector<RgbColor>()> extract,
                const std::function<void()>& unblock) {
    std::future<Outcome> result = std::async(std::launch::async, outcome_of, std::move(extract));
    if (result.wait_for(WATCHDOG) == std::future_status::ready) {
        return result.get();
    }
    do {
        unblock();
    } while (result.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready);
    return Outcome{};
}

// A FIFO's reader waits in open() until a writer comes; opening the writing end and closing it
// again lets the reader go on to an empty stream.
void open_writer_once(const fs::path& fifo) {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
    }
}

struct Unopenable {
    const char* name;
    std::function<fs::path(const fs::path& dir)> make;
    std::string reason;
};

void PrintTo(const Unopenable& unopenable, std::ostream* os) {
    *os << unopenable.name;
}

std::string unopenable_name(const ::testing::TestParamInfo<Unopenable>& info) {
    return info.param.name;
}

class UnopenablePath : public ::testing::TestWithParam<Unopenable> {
protected:
    void expect_refused(const Outcome& outcome) const {
        ASSERT_TRUE(outcome.finished) << "still waiting after the watchdog's bound";
        EXPECT_EQ(outcome.what, "Could not open video file");
        EXPECT_EQ(outcome.reason, GetParam().reason);
        EXPECT_TRUE(outcome.colors.empty());
    }

    TempDir dir;
};

TEST_P(UnopenablePath, ExtractionFailsWithTheReasonAndNeverWaits) {
    const fs::path path = GetParam().make(dir.path());
    int reports = 0;
    const Outcome outcome = guarded(
        [&] {
            VideoProcessor processor(1.0);
            return processor
                .extract(path, ProfileType::MEDIAN, NUM_WEDGES, [&](int, int) { ++reports; })
                .colors;
        },
        [&] { open_writer_once(path); });
    expect_refused(outcome);
    EXPECT_EQ(reports, 0);
}

TEST_P(UnopenablePath, PreviewFailsWithTheReasonAndNeverWaits) {
    const fs::path path = GetParam().make(dir.path());
    const Outcome outcome = guarded(
        [&] {
            PreviewProcessor preview;
            return preview.extract_colors(path, ProfileType::MEDIAN);
        },
        [&] { open_writer_once(path); });
    expect_refused(outcome);
}

fs::path make_fifo(const fs::path& dir) {
    fs::path path = dir / "x.mp4";
    if (::mkfifo(path.c_str(), 0600) != 0) {
        throw std::system_error(errno, std::generic_category(), "mkfifo");
    }
    return path;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, UnopenablePath,
    ::testing::Values(Unopenable{"fifo", make_fifo, "not a regular file"},
                      Unopenable{"folder",
                                 [](const fs::path& d) {
                                     fs::create_directory(d / "Trip.mov");
                                     return d / "Trip.mov";
                                 },
                                 "not a regular file"},
                      Unopenable{"character_device_behind_a_link",
                                 [](const fs::path& d) {
                                     fs::create_symlink("/dev/null", d / "x.mp4");
                                     return d / "x.mp4";
                                 },
                                 "not a regular file"},
                      Unopenable{"link_to_a_fifo",
                                 [](const fs::path& d) {
                                     fs::create_symlink(make_fifo(d), d / "link.mp4");
                                     return d / "link.mp4";
                                 },
                                 "not a regular file"},
                      Unopenable{"dangling_link",
                                 [](const fs::path& d) {
                                     fs::create_symlink(d / "gone.mp4", d / "link.mp4");
                                     return d / "link.mp4";
                                 },
                                 system_text(ENOENT)},
                      Unopenable{"missing_file",
                                 [](const fs::path& d) { return d / "missing.mp4"; },
                                 system_text(ENOENT)},
                      Unopenable{"text_file",
                                 [](const fs::path& d) {
                                     std::ofstream(d / "notes.mp4") << "not a video\n";
                                     return d / "notes.mp4";
                                 },
                                 NOT_A_READABLE_VIDEO},
                      Unopenable{"empty_file",
                                 [](const fs::path& d) {
                                     std::ofstream(d / "empty.mkv").close();
                                     return d / "empty.mkv";
                                 },
                                 NOT_A_READABLE_VIDEO},
                      Unopenable{"path_through_a_file",
                                 [](const fs::path& d) {
                                     write_flat_video(d / "clip.avi", CLIP_COLOR, 4);
                                     return d / "clip.avi" / "inner.mp4";
                                 },
                                 system_text(ENOTDIR)}),
    unopenable_name);

// Root reads any file whatever its mode, so the refusal can only be seen by another user.
TEST(UnreadableFile, FailsWithTheSystemsText) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "running as root, who may read any file";
    }
    TempDir dir;
    const fs::path path = dir / "locked.avi";
    write_flat_video(path, CLIP_COLOR, 4);
    fs::permissions(path, fs::perms::none);
    VideoProcessor processor(1.0);
    try {
        processor.extract(path, ProfileType::MEDIAN);
        ADD_FAILURE() << "no error";
    } catch (const VideoOpenError& e) {
        EXPECT_STREQ(e.what(), "Could not open video file");
        EXPECT_EQ(e.reason(), system_text(EACCES));
    }
}

void expect_clip_colours(const std::vector<RgbColor>& colors, RgbColor expected) {
    ASSERT_EQ(colors.size(), NUM_WEDGES);
    for (const RgbColor& c : colors) {
        ASSERT_TRUE(std::abs(c.r - expected.r) <= 6 && std::abs(c.g - expected.g) <= 6 &&
                    std::abs(c.b - expected.b) <= 6)
            << c << ", expected about " << expected;
    }
}

TEST(LinkedVideo, LinkToAClipGivesTheClipsColours) {
    TempDir dir;
    write_flat_video(dir / "clip.avi", CLIP_COLOR, 30);
    fs::create_symlink(dir / "clip.avi", dir / "link.avi");
    VideoProcessor processor(1.0);
    const Extraction linked = processor.extract(dir / "link.avi", ProfileType::MEDIAN);
    EXPECT_EQ(linked.colors, processor.extract(dir / "clip.avi", ProfileType::MEDIAN).colors);
    expect_clip_colours(linked.colors, CLIP_COLOR);
    EXPECT_TRUE(linked.report.all_frames_read());
}

// Sets the working folder for one test and restores it afterwards.
class WorkingFolder {
public:
    explicit WorkingFolder(const fs::path& folder) : _previous(fs::current_path()) {
        fs::current_path(folder);
    }
    ~WorkingFolder() { fs::current_path(_previous); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    fs::path _previous;
};

// Makes standard input read `path` for one test, so that a name read as "pipe:0" would
// visibly give that file's colours instead of hanging or failing.
class StandardInputFrom {
public:
    explicit StandardInputFrom(const fs::path& path) : _saved(::dup(STDIN_FILENO)) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::dup2(fd, STDIN_FILENO) < 0) {
            throw std::system_error(errno, std::generic_category(), "standard input");
        }
        ::close(fd);
    }
    ~StandardInputFrom() {
        if (_saved >= 0) {
            ::dup2(_saved, STDIN_FILENO);
            ::close(_saved);
        }
    }
    StandardInputFrom(const StandardInputFrom&) = delete;
    StandardInputFrom& operator=(const StandardInputFrom&) = delete;

private:
    int _saved;
};

// Each file named like a protocol holds CLIP_COLOR; what the protocol would read instead holds
// OTHER_COLOR. The names are given relative to the working folder, as a user types them.
class ProtocolLikeName : public ::testing::TestWithParam<std::string> {};

TEST_P(ProtocolLikeName, IsReadAsTheFileOfThatName) {
    TempDir dir;
    write_flat_video(dir / "clip.avi", CLIP_COLOR, 30);
    write_flat_video(dir / "other.avi", OTHER_COLOR, 30);
    const std::string name = GetParam();
    fs::copy_file(dir / "clip.avi", dir / name);

    const WorkingFolder working_folder(dir.path());
    const StandardInputFrom input(dir / "other.avi");
    const Outcome outcome = guarded(
        [&] {
            VideoProcessor processor(1.0);
            return processor.extract(name, ProfileType::MEDIAN).colors;
        },
        [] {});
    ASSERT_TRUE(outcome.finished) << "still reading after the watchdog's bound";
    ASSERT_EQ(outcome.what, "");
    VideoProcessor processor(1.0);
    EXPECT_EQ(outcome.colors, processor.extract(dir / "clip.avi", ProfileType::MEDIAN).colors);
    expect_clip_colours(outcome.colors, CLIP_COLOR);
}

INSTANTIATE_TEST_SUITE_P(Names, ProtocolLikeName,
                         ::testing::Values("pipe:0.mp4", "concat:other.avi", "file:other.avi",
                                           "subfile,,start,0,end,0,,:other.avi"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return case_name(info.param);
                         });

}  // namespace
}  // namespace tondoreel::testing
