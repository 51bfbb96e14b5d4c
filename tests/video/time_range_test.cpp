// Times as the command line writes them, the checks that need no video, and a range turned
// into seconds of one video.
#include "core/video/time_range.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "case_name.h"

namespace tondoreel {
namespace {

using Unit = TimeMark::Unit;

// One text and what parsing it must give; an empty mark means the text is refused rather than read
// as some default.
struct Reading {
    const char* text;
    std::optional<TimeMark> mark;
};

class TimeMarkText : public ::testing::TestWithParam<Reading> {};

// Compares whole optionals, so a refused text, a wrong unit and a wrong value each fail the case.
// The values are compared exactly, without a tolerance.
TEST_P(TimeMarkText, ReadsAsTheMarkItWrites) {
    EXPECT_EQ(parse_time_mark(GetParam().text), GetParam().mark);
}

// Colon-separated fields count up from the right: "01:02:03.25" is 3600 + 120 + 3.25 = 3723.25 s.
// Minutes may have a single digit where seconds may not, so "1:2:30" is 3600 + 120 + 30 = 3750 s
// while "1:5" is refused.
const Reading READINGS[] = {
    {"0", TimeMark{Unit::SECONDS, 0}},
    {"90", TimeMark{Unit::SECONDS, 90}},
    {"12.5", TimeMark{Unit::SECONDS, 12.5}},
    {"1:30", TimeMark{Unit::SECONDS, 90}},
    {"90:00", TimeMark{Unit::SECONDS, 5400}},  // minutes without hours are not bounded
    {"01:02:03.25", TimeMark{Unit::SECONDS, 3723.25}},
    {"2:00:00", TimeMark{Unit::SECONDS, 7200}},
    {"5%", TimeMark{Unit::PERCENT, 5}},
    {"97.5%", TimeMark{Unit::PERCENT, 97.5}},
    {"100%", TimeMark{Unit::PERCENT, 100}},
    {"150%", TimeMark{Unit::PERCENT, 150}},  // read; range_usage_error refuses it
    {"", std::nullopt},
    {"-5", std::nullopt},
    {"+5", std::nullopt},
    {"5s", std::nullopt},
    {"1e3", std::nullopt},
    {"inf", std::nullopt},
    {"nan", std::nullopt},
    {".5", std::nullopt},
    {"5.", std::nullopt},
    {" 5", std::nullopt},
    {"1:5", std::nullopt},      // seconds have two digits
    {"1:005", std::nullopt},    // and no more
    {"1:60", std::nullopt},     // below 60
    {"1:60:00", std::nullopt},  // minutes after hours too
    {"1:2:30", TimeMark{Unit::SECONDS, 3750}},
    {"1:02:03:04", std::nullopt},
    {":30", std::nullopt},
    {"1::30", std::nullopt},
    {"1.5:30", std::nullopt},
    {"%", std::nullopt},
    {"5%%", std::nullopt},
    {"-5%", std::nullopt},
    {"1234567890", std::nullopt},  // more than nine whole digits
};

// GoogleTest needs unique names made of letters, digits and underscores, so texts such as "5%" and
// "5%%" cannot serve as names themselves; a new row must also get a name of its own from
// case_name.
INSTANTIATE_TEST_SUITE_P(Texts, TimeMarkText, ::testing::ValuesIn(READINGS),
                         [](const auto& info) { return case_name(info.param.text); });

TimeMark seconds(double value) {
    return {Unit::SECONDS, value};
}

TimeMark percent(double value) {
    return {Unit::PERCENT, value};
}

// An empty error means the range is accepted. Start and end are compared only when both have the
// same unit, since 600 s against 50% depends on the length. A start of 100.5% is reported as
// beyond the length, not as leaving nothing.
TEST(TimeRangeUsage, RefusesWhatNoVideoCouldHold) {
    const struct {
        TimeRange range;
        std::string error;
    } cases[] = {
        {{}, ""},
        {{seconds(10), seconds(20)}, ""},
        {{percent(5), percent(95)}, ""},
        {{seconds(600), percent(50)}, ""},  // only a video can tell
        {{percent(5), std::nullopt}, ""},
        {{std::nullopt, percent(100)}, ""},
        {{percent(100), std::nullopt}, "The start 100% leaves nothing of the video"},
        {{std::nullopt, seconds(0)}, "The end 0 s leaves nothing of the video"},
        {{std::nullopt, percent(0)}, "The end 0% leaves nothing of the video"},
        {{std::nullopt, percent(150)}, "The end 150% lies beyond the video's length (100%)"},
        {{percent(100.5), std::nullopt}, "The start 100.5% lies beyond the video's length (100%)"},
        {{seconds(20), seconds(20)}, "The start 20 s is not before the end 20 s"},
        {{seconds(90), seconds(12.5)}, "The start 90 s is not before the end 12.5 s"},
        {{percent(60), percent(40)}, "The start 60% is not before the end 40%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(range_usage_error(c.range), c.error) << c.error;
    }
}

// A missing start becomes 0 and a missing end becomes the duration. An end exactly at the duration
// is still inside the video.
TEST(TimeRangeOfVideo, GivesTheStretchInSeconds) {
    EXPECT_EQ(resolve_time_range({}, 60), (TimeSpan{0, 60}));
    EXPECT_EQ(resolve_time_range({seconds(5), std::nullopt}, 60), (TimeSpan{5, 60}));
    EXPECT_EQ(resolve_time_range({std::nullopt, seconds(60)}, 60), (TimeSpan{0, 60}));
    // 25% and 75% of 10 s are 2.5 and 7.5, which doubles hold exactly, so plain equality works
    // here.
    EXPECT_EQ(resolve_time_range({percent(25), percent(75)}, 10), (TimeSpan{2.5, 7.5}));
    EXPECT_EQ(resolve_time_range({seconds(1), percent(50)}, 10), (TimeSpan{1, 5}));
    // A share of the length never ends past it, however its product rounds.
    for (const double duration : {0.1, 1.0 / 3, 7.7, 5400.04, 1e7 / 3}) {
        // Checked for equality, not closeness: 100% has to give back the duration itself, even for
        // lengths such as 1/3 that have no exact double.
        EXPECT_EQ(resolve_time_range({std::nullopt, percent(100)}, duration).end, duration);
        EXPECT_LE(resolve_time_range({std::nullopt, percent(99.999)}, duration).end, duration);
    }
}

// Unlike an end, a start equal to the duration is refused. Percentages are turned into seconds
// before the order is checked, so 50% of 300 s is named as 150 s in the message, and equal ends
// fail too.
TEST(TimeRangeOfVideo, FailsWhereTheVideoIsTooShort) {
    const struct {
        TimeRange range;
        const char* message;
    } cases[] = {
        {{seconds(300), std::nullopt}, "The start 300 s lies past the end of the video (300 s)"},
        {{seconds(301.5), std::nullopt},
         "The start 301.5 s lies past the end of the video (300 s)"},
        {{std::nullopt, seconds(300.25)},
         "The end 300.25 s lies past the end of the video (300 s)"},
        {{seconds(200), percent(50)}, "The start 200 s is not before the end 150 s"},
        {{percent(50), seconds(150)}, "The start 150 s is not before the end 150 s"},
    };
    for (const auto& c : cases) {
        try {
            resolve_time_range(c.range, 300);
            // Records the failure without throwing, so the handler below does not see it and the
            // remaining cases still run.
            ADD_FAILURE() << "no failure for: " << c.message;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// Values are rounded, not cut off, to three decimals and trailing zeros are dropped: 7.3339 gives
// 7.334, and 0.0004 gives plain 0.
TEST(SecondsText, WritesAtMostMilliseconds) {
    EXPECT_EQ(seconds_text(90), "90 s");
    EXPECT_EQ(seconds_text(12.5), "12.5 s");
    EXPECT_EQ(seconds_text(0.0004), "0 s");
    EXPECT_EQ(seconds_text(7.3339), "7.334 s");
    EXPECT_EQ(number_text(100.5), "100.5");
}

}  // namespace
}  // namespace tondoreel
