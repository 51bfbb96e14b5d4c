#include "core/video/bar_detection.h"

#include <opencv2/core.hpp>

namespace tondoreel {

namespace {

// Per row (or column) of one frame: how many of its pixels are dark.
struct DarkCounts {
    cv::Mat rows;     // one column of int32, a count per row
    cv::Mat columns;  // one row of int32, a count per column
};

DarkCounts dark_counts(const cv::Mat& frame) {
    cv::Mat channels[3];
    cv::split(frame, channels);
    cv::Mat brightest;
    cv::max(channels[0], channels[1], brightest);
    cv::max(brightest, channels[2], brightest);
    cv::Mat dark;
    cv::compare(brightest, BAR_DARK_LEVEL, dark, cv::CMP_LE);  // 255 where dark
    dark /= 255;
    DarkCounts counts;
    cv::reduce(dark, counts.rows, 1, cv::REDUCE_SUM, CV_32S);
    cv::reduce(dark, counts.columns, 0, cv::REDUCE_SUM, CV_32S);
    return counts;
}

// Marks as lit every line (row or column) whose dark count falls short of the share of
// `length` pixels.
void mark_lit(const cv::Mat& counts, int length, std::vector<bool>& lit) {
    const auto* count = counts.ptr<int>();
    for (std::size_t i = 0; i < lit.size(); ++i) {
        if (static_cast<long long>(count[i]) * 100 <
            static_cast<long long>(BAR_DARK_SHARE_PERCENT) * length) {
            lit[i] = true;
        }
    }
}

// The first and one past the last lit line, with bars thinner than MIN_BAR_PERCENT of the
// side given back to the picture; the whole side when no line is lit.
std::pair<int, int> picture_extent(const std::vector<bool>& lit) {
    const int side = static_cast<int>(lit.size());
    int first = 0;
    while (first < side && !lit[static_cast<std::size_t>(first)]) {
        ++first;
    }
    if (first == side) {
        return {0, side};  // black throughout: nothing tells where a picture would be
    }
    int end = side;
    while (!lit[static_cast<std::size_t>(end - 1)]) {
        --end;
    }
    const auto too_thin = [side](int bar) {
        return static_cast<long long>(bar) * 100 < static_cast<long long>(MIN_BAR_PERCENT) * side;
    };
    if (too_thin(first)) {
        first = 0;
    }
    if (too_thin(side - end)) {
        end = side;
    }
    return {first, end};
}

}  // namespace

void BarFinder::add(const cv::Mat& frame) {
    if (frame.empty() || frame.dims != 2 || frame.type() != CV_8UC3) {
        return;
    }
    if (!_started) {
        _started = true;
        _size = frame.size();
        _lit_rows.assign(static_cast<std::size_t>(_size.height), false);
        _lit_columns.assign(static_cast<std::size_t>(_size.width), false);
    } else if (frame.size() != _size) {
        return;
    }
    const DarkCounts counts = dark_counts(frame);
    mark_lit(counts.rows, _size.width, _lit_rows);
    mark_lit(counts.columns, _size.height, _lit_columns);
}

std::optional<cv::Rect> BarFinder::picture() const {
    if (!_started) {
        return std::nullopt;
    }
    const auto [top, bottom] = picture_extent(_lit_rows);
    const auto [left, right] = picture_extent(_lit_columns);
    return cv::Rect(left, top, right - left, bottom - top);
}

std::optional<cv::Rect> find_picture(std::span<const cv::Mat> frames) {
    // The first frame decides the size and type the others must have.
    if (frames.empty() || frames.front().empty() || frames.front().dims != 2 ||
        frames.front().type() != CV_8UC3) {
        return std::nullopt;
    }
    BarFinder finder;
    for (const cv::Mat& frame : frames) {
        finder.add(frame);
    }
    return finder.picture();
}

}  // namespace tondoreel
