// The bookkeeping of frames left out, driven as a reader drives it: packets sent and left out,
// pictures delivered in the decoder's order.

#include "core/video/frame_skip_policy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace tondoreel::testing {
namespace {

// Sends and delivers `count` frames of consecutive indices from `from`, each as soon as it is
// sent.
void deliver_in_turn(FrameSkipPolicy& policy, std::int64_t from, std::int64_t count) {
    for (std::int64_t index = from; index < from + count; ++index) {
        policy.sent(index);
        policy.deliver_picture(index);
    }
}

// A policy past its warm-up at index and caller number `WARM`, reads planned far ahead.
constexpr std::int64_t WARM = FrameSkipPolicy::WARM_UP;

FrameSkipPolicy warmed_up(std::vector<std::int64_t> reads = {1000}) {
    FrameSkipPolicy policy;
    policy.plan(reads);
    policy.restart(0);
    deliver_in_turn(policy, 0, WARM);
    return policy;
}

TEST(FrameSkipPolicy, LeavesNothingOutWithoutAPlan) {
    FrameSkipPolicy policy;
    policy.restart(0);
    deliver_in_turn(policy, 0, 3 * WARM);
    EXPECT_FALSE(policy.planned());
    EXPECT_FALSE(policy.leave_out(3 * WARM));
}

TEST(FrameSkipPolicy, LeavesNothingOutBeforeTheWarmUp) {
    FrameSkipPolicy policy;
    policy.plan(std::vector<std::int64_t>{1000});
    policy.restart(0);
    deliver_in_turn(policy, 0, WARM - 1);
    EXPECT_FALSE(policy.leave_out(WARM - 1));
    deliver_in_turn(policy, WARM - 1, 1);
    EXPECT_TRUE(policy.leave_out(WARM));
}

// A frame left out is delivered where it was due: before the decoder's next picture of a
// later index, and each delivery counts one frame in the caller's numbering.
TEST(FrameSkipPolicy, DeliversFramesLeftOutInTheirPlace) {
    FrameSkipPolicy policy = warmed_up();
    // Decoding order P(W+3), B(W+1, a reference), b(W), b(W+2): the b's are left out.
    policy.sent(WARM + 3);
    policy.sent(WARM + 1);
    EXPECT_TRUE(policy.leave_out(WARM));
    EXPECT_TRUE(policy.leave_out(WARM + 2));
    ASSERT_TRUE(policy.left_out_before(WARM + 1));
    policy.deliver_left_out();
    EXPECT_EQ(policy.caller_next(), WARM + 1);
    EXPECT_FALSE(policy.left_out_before(WARM + 1));
    policy.deliver_picture(WARM + 1);
    ASSERT_TRUE(policy.left_out_before(WARM + 3));
    policy.deliver_left_out();
    policy.deliver_picture(WARM + 3);
    EXPECT_EQ(policy.caller_next(), WARM + 4);
    EXPECT_FALSE(policy.has_left_out());
    EXPECT_FALSE(policy.given_up());
}

// At the end of the stream the frames left out after the last picture come last.
TEST(FrameSkipPolicy, FramesLeftOutAtTheEndComeLast) {
    FrameSkipPolicy policy = warmed_up();
    policy.sent(WARM + 1);
    EXPECT_TRUE(policy.leave_out(WARM));
    policy.deliver_left_out();
    policy.deliver_picture(WARM + 1);
    EXPECT_TRUE(policy.leave_out(WARM + 2));
    EXPECT_TRUE(policy.has_left_out());
    policy.deliver_left_out();
    EXPECT_EQ(policy.caller_next(), WARM + 3);
    EXPECT_FALSE(policy.given_up());
}

// Frames within MARGIN of a read are decoded, and so is the frame a seek asked for.
TEST(FrameSkipPolicy, DecodesFramesNearAReadOrTheSoughtFrame) {
    constexpr std::int64_t READ = WARM + 5;
    FrameSkipPolicy policy = warmed_up({READ});
    for (std::int64_t index = WARM; index < READ + 4; ++index) {
        policy.sent(index + 10);  // the references they are predicted from, under way
    }
    std::vector<std::int64_t> left_out;
    for (std::int64_t index = WARM; index < READ + 4; ++index) {
        if (policy.leave_out(index)) {
            left_out.push_back(index);
        } else {
            policy.sent(index);
        }
    }
    const std::vector<std::int64_t> expected = {WARM,     WARM + 1, WARM + 2,
                                                WARM + 3, READ + 2, READ + 3};
    EXPECT_EQ(left_out, expected);

    FrameSkipPolicy sought = warmed_up();
    sought.protect(WARM + 2);
    EXPECT_TRUE(sought.leave_out(WARM));
    EXPECT_FALSE(sought.leave_out(WARM + 1));
}

// Where a frame falls can only be told when every frame due before it is on its way.
TEST(FrameSkipPolicy, LeavesOutOnlyWhatItCanPlace) {
    FrameSkipPolicy policy = warmed_up();
    policy.sent(WARM + 1);
    EXPECT_FALSE(policy.leave_out(WARM + 3));  // WARM and WARM + 2 not on their way
    EXPECT_FALSE(policy.leave_out(WARM - 1));  // due before a frame already delivered
    EXPECT_FALSE(policy.leave_out(WARM + FrameSkipPolicy::WINDOW));
    EXPECT_TRUE(policy.leave_out(WARM));
    EXPECT_FALSE(policy.leave_out(WARM + 1));  // the index of a frame under way: a repeat
    EXPECT_TRUE(policy.leave_out(WARM + 2));
    EXPECT_FALSE(policy.leave_out(WARM + 2));  // left out once already
}

TEST(FrameSkipPolicy, GivesUpOnAnythingIrregular) {
    {
        SCOPED_TRACE("a jump in the indices delivered");
        FrameSkipPolicy policy = warmed_up();
        policy.sent(WARM + 1);
        policy.deliver_picture(WARM + 1);
        EXPECT_TRUE(policy.given_up());
        EXPECT_FALSE(policy.leave_out(WARM + 2));
    }
    {
        SCOPED_TRACE("a packet without a timestamp");
        FrameSkipPolicy policy = warmed_up();
        policy.sent(std::nullopt);
        EXPECT_TRUE(policy.given_up());
    }
    {
        SCOPED_TRACE("a repeated timestamp");
        FrameSkipPolicy policy = warmed_up();
        policy.sent(WARM + 1);
        ASSERT_TRUE(policy.leave_out(WARM));
        policy.sent(WARM);
        EXPECT_TRUE(policy.given_up());
    }
    {
        SCOPED_TRACE("a picture without a timestamp");
        FrameSkipPolicy policy = warmed_up();
        policy.sent(WARM);
        policy.deliver_picture(std::nullopt);
        EXPECT_TRUE(policy.given_up());
    }
    {
        SCOPED_TRACE("a picture no packet was sent for");
        FrameSkipPolicy policy = warmed_up();
        policy.deliver_picture(WARM);
        EXPECT_TRUE(policy.given_up());
    }
    {
        SCOPED_TRACE("a frame under way that never came");
        FrameSkipPolicy policy = warmed_up();
        policy.sent(WARM);
        policy.sent(WARM + 1);
        policy.deliver_picture(WARM + 1);
        EXPECT_TRUE(policy.given_up());
    }
    {
        SCOPED_TRACE("a frame left out that came out of turn");
        FrameSkipPolicy policy = warmed_up();
        policy.sent(WARM + 1);
        ASSERT_TRUE(policy.leave_out(WARM));
        policy.deliver_picture(WARM + 1);  // not told that the left-out frame came first
        EXPECT_TRUE(policy.given_up());
        // Given up, the frame left out is still delivered, and counted.
        policy.deliver_left_out();
        EXPECT_EQ(policy.caller_next(), WARM + 2);
    }
}

// After a seek the decoder starts again: what was under way or left out is forgotten, numbering
// follows the caller's, and nothing is left out before a picture has come.
TEST(FrameSkipPolicy, StartsAgainAfterASeek) {
    FrameSkipPolicy policy = warmed_up({500, 530});
    policy.sent(WARM + 1);
    ASSERT_TRUE(policy.leave_out(WARM));
    policy.restart(0);
    EXPECT_FALSE(policy.has_left_out());
    // Landed on a keyframe of index 900 that the caller numbers 480.
    policy.sent(900);
    EXPECT_FALSE(policy.leave_out(901));
    policy.deliver_picture(900);
    policy.set_caller_next(481);
    policy.sent(902);
    EXPECT_TRUE(policy.leave_out(901));
    // 919 is the caller's 499, next to a read (as an index it would be far from any).
    for (std::int64_t index = 903; index < 919; ++index) {
        policy.sent(index);
    }
    EXPECT_FALSE(policy.leave_out(919));
    EXPECT_FALSE(policy.given_up());
}

// Pictures that lead a keyframe and lack their references are not shown after a start: they
// neither count nor stop frames being left out.
TEST(FrameSkipPolicy, LeadingPicturesTheDecoderDropsAfterAStart) {
    FrameSkipPolicy policy;
    policy.plan(std::vector<std::int64_t>{1000});
    policy.restart(0);
    policy.sent(10);  // a keyframe
    policy.sent(8);   // its leading pictures, decoded after it
    policy.sent(9);
    policy.deliver_picture(10);
    policy.sent(7);  // due before what was delivered: never shown
    deliver_in_turn(policy, 11, WARM);
    EXPECT_FALSE(policy.given_up());
    policy.sent(WARM + 12);
    EXPECT_TRUE(policy.leave_out(WARM + 11));
}

}  // namespace
}  // namespace tondoreel::testing
