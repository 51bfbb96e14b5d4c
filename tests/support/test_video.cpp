/*
 * Draws synthetic clips frame by frame and encodes them through OpenCV. A cv::VideoWriter is
 * opened from the VideoSpec, a failure to open throws, the frames are built in BGR as the writer
 * takes them, and the release finishes the file before a test opens it. The single-colour form
 * goes through the list form.
 */
#include "test_video.h"

#include <algorithm>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <stdexcept>

namespace tondoreel::testing {

namespace fs = std::filesystem;

void write_flat_video(const fs::path& path, const std::vector<RgbColor>& frame_colors,
                      const VideoSpec& spec) {
    // Indexed up to f[3] below, so the code must have four characters.
    const auto& f = spec.fourcc;
    cv::VideoWriter writer(path.string(), cv::VideoWriter::fourcc(f[0], f[1], f[2], f[3]), spec.fps,
                           cv::Size(spec.width, spec.height));
    if (!writer.isOpened()) {
        throw std::runtime_error("Could not write test video " + path.string());
    }
    for (const RgbColor& c : frame_colors) {
        writer.write(cv::Mat(spec.height, spec.width, CV_8UC3, cv::Scalar(c.b, c.g, c.r)));
    }
    writer.release();
}

void write_flat_video(const fs::path& path, RgbColor color, int count, const VideoSpec& spec) {
    // `count` must not be negative: the cast would turn -1 into an enormous length.
    write_flat_video(path, std::vector<RgbColor>(static_cast<std::size_t>(count), color), spec);
}

void write_busy_video(const fs::path& path, int count, const VideoSpec& spec, unsigned pattern) {
    const auto& f = spec.fourcc;
    const cv::Size size(spec.width, spec.height);
    cv::VideoWriter writer(path.string(), cv::VideoWriter::fourcc(f[0], f[1], f[2], f[3]), spec.fps,
                           size);
    if (!writer.isOpened()) {
        throw std::runtime_error("Could not write test video " + path.string());
    }
    cv::RNG squares(pattern);
    // One cell per 4 x 4 square, rounded up: 64 x 48 gives 16 x 12 cells, and a side under 4 still
    // gets one.
    cv::Mat cells((spec.height + 3) / 4, (spec.width + 3) / 4, CV_8UC3);
    cv::Mat frame;
    for (int i = 0; i < count; ++i) {
        squares.fill(cells, cv::RNG::UNIFORM, 0, 256);
        cv::resize(cells, frame, size, 0, 0, cv::INTER_NEAREST);
        writer.write(frame);
    }
    writer.release();
}

void write_time_hue_video(const fs::path& path, int count, const VideoSpec& spec,
                          cv::Rect picture) {
    const auto& f = spec.fourcc;
    const cv::Size size(spec.width, spec.height);
    cv::VideoWriter writer(path.string(), cv::VideoWriter::fourcc(f[0], f[1], f[2], f[3]), spec.fps,
                           size);
    if (!writer.isOpened()) {
        throw std::runtime_error("Could not write test video " + path.string());
    }
    if (picture.empty()) {
        picture = cv::Rect(cv::Point(), size);
    }
    cv::Mat hsv(picture.size(), CV_8UC3);
    cv::Mat frame(size, CV_8UC3);
    for (int i = 0; i < count; ++i) {
        // With 120 frames the hue goes from 0 to 148. It stays below 150 for any count, and the 0
        // to 19 added across the picture keeps it under 180, so it does not wrap.
        const int hue = i * 150 / std::max(count, 1);  // OpenCV's hues run 0 to 179
        for (int y = 0; y < hsv.rows; ++y) {
            for (int x = 0; x < hsv.cols; ++x) {
                // Integer division keeps saturation and value below 255: at 64 x 48 they end at
                // 250 and 252.
                hsv.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>(hue + 20 * x / hsv.cols),
                                                    static_cast<uchar>(60 + 195 * y / hsv.rows),
                                                    static_cast<uchar>(70 + 185 * x / hsv.cols));
            }
        }
        frame.setTo(cv::Scalar::all(0));
        // frame(picture) is a view of matching size and type, so the conversion writes straight
        // into the frame. The flat colour must come after it, or the gradient would cover it.
        cv::cvtColor(hsv, frame(picture), cv::COLOR_HSV2BGR);
        // A flat colour of the time too, which leads the picture for Mode: each channel in
        // the middle of one of its bins of 8, so that a lossy codec moves none out of it.
        frame(cv::Rect(picture.x, picture.y, picture.width * 2 / 5, picture.height))
            .setTo(cv::Scalar(100, 196 - 8 * (i % 16), 36 + 8 * (i % 24)));
        writer.write(frame);
    }
    writer.release();
}

}  // namespace tondoreel::testing
