/*
 * Draws a frame's number into its picture as a grid of bits and reads it back from decoded frames.
 * Drawing and reading share the grid and bit order, so they must change together. Numbered frames
 * first fill a source clip, which ffmpeg then encodes into the clips under test.
 */
#include "numbered_clip.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <stdexcept>

#include "ffmpeg_fixtures.h"

namespace tondoreel::testing {

namespace {

constexpr int BLOCK = 32;
constexpr int COLUMNS = NUMBERED_WIDTH / BLOCK;
constexpr int ROWS = NUMBERED_HEIGHT / BLOCK;
// 12 bits hold 0 to 4095; higher bits are not drawn, so 4096 looks like 0.
constexpr int BITS = COLUMNS * ROWS;

}  // namespace

cv::Mat numbered_frame(int number) {
    cv::Mat frame(NUMBERED_HEIGHT, NUMBERED_WIDTH, CV_8UC3, cv::Scalar::all(0));
    for (int bit = 0; bit < BITS; ++bit) {
        if (((number >> (BITS - 1 - bit)) & 1) != 0) {
            // Number 5 sets bits 9 and 11, so the blocks at (32, 64) and (96, 64) turn white.
            const cv::Rect block((bit % COLUMNS) * BLOCK, (bit / COLUMNS) * BLOCK, BLOCK, BLOCK);
            frame(block).setTo(cv::Scalar::all(255));
        }
    }
    return frame;
}

int number_of(const cv::Mat& frame) {
    if (frame.empty()) {
        return -1;
    }
    cv::Mat gray;
    cv::cvtColor(frame, gray, cv::COLOR_BGR2GRAY);
    // Averages each block into one pixel, so coding noise and blurred edges rarely push it across
    // the threshold.
    cv::resize(gray, gray, cv::Size(COLUMNS, ROWS), 0, 0, cv::INTER_AREA);
    int number = 0;
    for (int bit = 0; bit < BITS; ++bit) {
        number = (number << 1) | (gray.at<unsigned char>(bit / COLUMNS, bit % COLUMNS) > 127);
    }
    return number;
}

std::filesystem::path write_numbered_source(const std::filesystem::path& folder, int frames,
                                            double fps) {
    std::filesystem::path path = folder / "numbered.avi";
    cv::VideoWriter writer(path.string(), cv::CAP_FFMPEG,
                           cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), fps,
                           cv::Size(NUMBERED_WIDTH, NUMBERED_HEIGHT));
    if (!writer.isOpened()) {
        throw std::runtime_error("Cannot write " + path.string());
    }
    writer.set(cv::VIDEOWRITER_PROP_QUALITY, 100);
    for (int i = 0; i < frames; ++i) {
        writer.write(numbered_frame(i));
    }
    // The writer's destructor finishes the file before the caller can use the path.
    return path;
}

std::filesystem::path encoded_clip(
    const std::filesystem::path& folder, const std::string& file,
    const std::filesystem::path& source, const std::vector<std::string>& encoding,
    const std::function<void(const std::filesystem::path&)>& afterwards) {
    std::filesystem::path path = folder / file;
    // Only the name decides reuse: a different source, encoding or patch needs its own file name.
    if (!std::filesystem::exists(path)) {
        std::vector<std::string> args = {"-i", source.string()};
        args.insert(args.end(), encoding.begin(), encoding.end());
        args.push_back(path.string());
        if (!run_ffmpeg(args)) {
            return {};
        }
        // Skipped for a reused clip, which would otherwise be patched twice.
        if (afterwards) {
            afterwards(path);
        }
    }
    return path;
}

}  // namespace tondoreel::testing
