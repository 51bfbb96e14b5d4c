// Which capture backends see a video file, and what opening files that none can read leaves
// behind in the process.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <opencv2/videoio/registry.hpp>
#include <random>
#include <string>

#include "opencv_frame_source.h"
#include "test_video.h"

namespace tondoreel::testing {
namespace {

namespace fs = std::filesystem;

std::ptrdiff_t entries_in(const fs::path& folder) {
    return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
}

// GStreamer's type finder can hang for good on some random files and keeps threads and
// descriptors of every file it fails on; gphoto2 looks for cameras. FFmpeg keeps its place.
TEST(FileBackends, LeaveOutGStreamerAndCamerasAndKeepOpenCvsOrder) {
    const std::vector<cv::VideoCaptureAPIs> backends = file_backends();
    EXPECT_EQ(std::count(backends.begin(), backends.end(), cv::CAP_GSTREAMER), 0);
    EXPECT_EQ(std::count(backends.begin(), backends.end(), cv::CAP_GPHOTO2), 0);
    std::vector<cv::VideoCaptureAPIs> registry = cv::videoio_registry::getStreamBackends();
    std::erase_if(registry, [](cv::VideoCaptureAPIs b) {
        return b == cv::CAP_GSTREAMER || b == cv::CAP_GPHOTO2;
    });
    EXPECT_EQ(backends, registry);
    ASSERT_FALSE(backends.empty());
    if (cv::videoio_registry::hasBackend(cv::CAP_FFMPEG)) {
        EXPECT_EQ(backends.front(), cv::CAP_FFMPEG);
    }
}

// A long batch of files nobody can read must not pile up threads or open descriptors.
TEST(FileBackends, UnreadableFilesLeaveNoThreadOrDescriptorBehind) {
    TempDir dir;
    std::mt19937 generator(20261216);
    auto try_random_file = [&](int index) {
        const fs::path path = dir / ("noise" + std::to_string(index) + ".mkv");
        std::string bytes(1000 + generator() % 30000, '\0');
        for (char& byte : bytes) {
            byte = static_cast<char>(generator() & 0xFF);
        }
        std::ofstream(path, std::ios::binary) << bytes;
        const auto source = make_opencv_frame_source();
        FrameSourceGuard guard(*source);
        EXPECT_FALSE(source->open(path)) << path;
        fs::remove(path);
    };
    for (int i = 0; i < 5; ++i) {
        try_random_file(i);  // whatever the libraries set up once for good
    }
    const std::ptrdiff_t threads = entries_in("/proc/self/task");
    const std::ptrdiff_t descriptors = entries_in("/proc/self/fd");
    for (int i = 5; i < 150; ++i) {
        try_random_file(i);
    }
    EXPECT_EQ(entries_in("/proc/self/task"), threads);
    EXPECT_EQ(entries_in("/proc/self/fd"), descriptors);
}

}  // namespace
}  // namespace tondoreel::testing
