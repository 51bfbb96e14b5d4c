#include "core/video/wedge_pools.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <stdexcept>

namespace tondoreel {
namespace {

cv::Mat two_by_two() {
    cv::Mat rgb(2, 2, CV_8UC3);
    rgb.at<cv::Vec3b>(0, 0) = {1, 2, 3};
    rgb.at<cv::Vec3b>(0, 1) = {4, 5, 6};
    rgb.at<cv::Vec3b>(1, 0) = {7, 8, 9};
    rgb.at<cv::Vec3b>(1, 1) = {10, 11, 12};
    return rgb;
}

PixelArray as_array(PixelView view) {
    return PixelArray(view.begin(), view.end());
}

TEST(WedgePools, KeepsRasterOrderAndChannelOrder) {
    WedgePools pools(1);
    pools.add(two_by_two(), {0});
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
    pools.add(first, {0, 0, 2});
    pools.add(second, {2});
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
    pools.add(two_by_two(), {0, 1});
    PixelArray buffer;
    const PixelView a = pools.pool(0, buffer);
    const PixelView b = pools.pool(1, buffer);
    EXPECT_EQ(a.data(), b.data());
    EXPECT_TRUE(buffer.empty());
}

TEST(WedgePools, RefusesThumbnailsThatAreNotEightBitRgb) {
    WedgePools pools(1);
    EXPECT_THROW(pools.add(cv::Mat(2, 2, CV_8UC1, cv::Scalar(0)), {0}), std::runtime_error);
    EXPECT_THROW(pools.add(cv::Mat(2, 2, CV_16UC3, cv::Scalar(0)), {0}), std::runtime_error);
}

}  // namespace
}  // namespace tondoreel
