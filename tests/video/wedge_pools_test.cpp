/*
 * Checks how WedgePools stores frame thumbnails and hands them back as runs of pixels per wedge.
 * Each test builds pools with a fixed wedge count, adds small images together with the wedges that
 * list them, then reads a wedge through pool(), which takes a caller's buffer and returns a view.
 * Some tests compare pixel values and others compare addresses, which tells shared storage from a
 * copy.
 */
#include "core/video/wedge_pools.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <stdexcept>
#include <vector>

namespace tondoreel {
namespace {

// All twelve channel values differ, so a swap of rows, columns or channels shows up in a
// comparison.
cv::Mat two_by_two() {
    cv::Mat rgb(2, 2, CV_8UC3);
    rgb.at<cv::Vec3b>(0, 0) = {1, 2, 3};
    rgb.at<cv::Vec3b>(0, 1) = {4, 5, 6};
    rgb.at<cv::Vec3b>(1, 0) = {7, 8, 9};
    rgb.at<cv::Vec3b>(1, 1) = {10, 11, 12};
    return rgb;
}

using Wedges = std::vector<int>;

// Copies the pixels out, so a result no longer depends on the buffer that the next pool() call may
// reuse.
PixelArray as_array(PixelView view) {
    return PixelArray(view.begin(), view.end());
}

TEST(WedgePools, KeepsRasterOrderAndChannelOrder) {
    WedgePools pools(1);
    pools.add(two_by_two(), Wedges{0});
    PixelArray buffer;
    EXPECT_EQ(as_array(pools.pool(0, buffer)),
              (PixelArray{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}));
}

// A frame listed by several wedges, or twice by one, is stored once and pooled in full by
// each listing.
TEST(WedgePools, SharesOneThumbnailBetweenItsListings) {
    WedgePools pools(3);
    const cv::Mat first = two_by_two();
    const cv::Mat second(2, 2, CV_8UC3, cv::Scalar(50, 60, 70));
    // Wedge 0 ends up with 4 + 4 pixels, wedge 1 with none, and wedge 2 with 4 from each frame in
    // the order they were added.
    pools.add(first, Wedges{0, 0, 2});
    pools.add(second, Wedges{2});
    EXPECT_EQ(pools.thumbnail_count(), 2u);
    EXPECT_FALSE(pools.is_empty(0));
    EXPECT_TRUE(pools.is_empty(1));

    PixelArray buffer;
    const PixelArray once = as_array(pools.pool(1, buffer));
    EXPECT_TRUE(once.empty());
    PixelArray expected_twice = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    expected_twice.insert(expected_twice.end(), expected_twice.begin(), expected_twice.end());
    EXPECT_EQ(as_array(pools.pool(0, buffer)), expected_twice);

    PixelArray expected_joined = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    expected_joined.insert(expected_joined.end(), 4, Pixel{50, 60, 70});
    EXPECT_EQ(as_array(pools.pool(2, buffer)), expected_joined);
}

TEST(WedgePools, SingleThumbnailIsHandedOutWithoutCopying) {
    WedgePools pools(2);
    pools.add(two_by_two(), Wedges{0, 1});
    PixelArray buffer;
    const PixelView a = pools.pool(0, buffer);
    const PixelView b = pools.pool(1, buffer);
    EXPECT_EQ(a.data(), b.data());
    EXPECT_TRUE(buffer.empty());
}

// All thumbnails sit one after another in one buffer, however many are stored; room set aside
// beforehand keeps them where they are as more arrive.
TEST(WedgePools, KeepsEveryThumbnailInOneBuffer) {
    WedgePools pools(3);
    // Three thumbnails of 2 x 2 = 4 pixels each; the address held in first is compared after two
    // more adds, so storage must not move.
    pools.reserve(3, 4);
    pools.add(two_by_two(), Wedges{0});
    PixelArray unused;
    const PixelView first = pools.pool(0, unused);
    pools.add(cv::Mat(2, 2, CV_8UC3, cv::Scalar(5, 5, 5)), Wedges{1});
    pools.add(cv::Mat(2, 2, CV_8UC3, cv::Scalar(9, 9, 9)), Wedges{2});
    PixelArray buffer;
    EXPECT_EQ(pools.pool(0, buffer).data(), first.data());
    // Offsets count pixels, so the second thumbnail starts at 4 and the third at 8.
    EXPECT_EQ(pools.pool(1, buffer).data(), first.data() + 4);
    EXPECT_EQ(pools.pool(2, buffer).data(), first.data() + 8);
    EXPECT_EQ(pools.thumbnail_count(), 3u);
}

TEST(WedgePools, RefusesWedgesItDoesNotHaveBeforeStoring) {
    WedgePools pools(2);
    // Wedge 0 is valid and 2 is one past the end, so the whole list has to be checked before wedge
    // 0 is touched.
    EXPECT_THROW(pools.add(two_by_two(), Wedges{0, 2}), std::out_of_range);
    EXPECT_THROW(pools.add(two_by_two(), Wedges{-1}), std::out_of_range);
    EXPECT_EQ(pools.thumbnail_count(), 0u);
    EXPECT_TRUE(pools.is_empty(0));
}

TEST(WedgePools, RefusesThumbnailsThatAreNotEightBitRgb) {
    WedgePools pools(1);
    // The first image has the right depth but one channel, the second three channels but 16-bit
    // depth, so each condition is tested alone.
    EXPECT_THROW(pools.add(cv::Mat(2, 2, CV_8UC1, cv::Scalar(0)), Wedges{0}), std::runtime_error);
    EXPECT_THROW(pools.add(cv::Mat(2, 2, CV_16UC3, cv::Scalar(0)), Wedges{0}), std::runtime_error);
}

}  // namespace
}  // namespace tondoreel
