/*
 * Checks the profile table and the lookups around it: type to name, name to type, and type to a
 * newly built profile. The plain tests compare the table's rows with a written-out name list and
 * with the objects the rows build, then try exact and case-insensitive lookups and the error for
 * an unknown name. The parameterized suite at the end takes one row per profile type and checks
 * the factory and description functions against text repeated here, so a changed name or
 * description has to be changed in this file too.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/color/color_profile.h"

namespace tondoreel {
namespace {

TEST(Registry, NamesInEnumerationOrder) {
    const std::vector<std::string> expected = {"Average", "Mode",      "Vibrant", "Dominant",
                                               "Median",  "Highlight", "Weighted"};
    EXPECT_EQ(get_all_profile_names(), expected);
    for (std::size_t i = 0; i < PROFILES.size(); ++i) {
        // The index is cast straight to the enumeration, so row i must hold the enumerator with
        // value i; reordering only one of the two fails here.
        EXPECT_EQ(PROFILES[i].type, ProfileType(i));
        EXPECT_EQ(display_name(ProfileType(i)), expected[i]);
        EXPECT_EQ(profile_type_from_name(expected[i]), ProfileType(i));
    }
}

// The profile classes still carry their own name and description: they must say what their
// row says.
TEST(Registry, EachRowBuildsTheClassItNamesAndDescribes) {
    for (const ProfileEntry& row : PROFILES) {
        const auto profile = row.make();
        ASSERT_NE(profile, nullptr);
        EXPECT_EQ(profile->name(), row.display_name);
        EXPECT_EQ(profile->description(), row.description);
    }
}

TEST(Registry, HelpTextListsTheNamesInOrder) {
    EXPECT_EQ(joined_profile_names(", "),
              "Average, Mode, Vibrant, Dominant, Median, Highlight, Weighted");
    EXPECT_EQ(joined_profile_names("|"), "Average|Mode|Vibrant|Dominant|Median|Highlight|Weighted");
    // The second separator goes only before the last name; with one argument the first separator
    // is used there as well.
    EXPECT_EQ(joined_profile_names(", ", " or "),
              "Average, Mode, Vibrant, Dominant, Median, Highlight or Weighted");
}

// The names typed on the command line match in any ASCII letter case; those read back from a
// file of colours match exactly.
TEST(Registry, NamesAreLookedUpExactlyOrInAnyLetterCase) {
    struct Case {
        const char* name;
        std::optional<ProfileType> exact;
        std::optional<ProfileType> any_case;
    };
    // An empty optional means the lookup must find nothing. The dotless i literal is split because
    // a hex escape takes in every hex digit after it, and the "a" of "an" is one.
    const Case cases[] = {
        {"Median", ProfileType::MEDIAN, ProfileType::MEDIAN},
        {"median", std::nullopt, ProfileType::MEDIAN},
        {"wEIGHTED", std::nullopt, ProfileType::WEIGHTED},
        {"Median ", std::nullopt, std::nullopt},
        {"Medi", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        // A dotless i is not the i of "Median" in any letter case.
        {"Med\xC4\xB1"
         "an",
         std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(profile_named(c.name, NameMatch::EXACT), c.exact) << c.name;
        EXPECT_EQ(profile_named(c.name, NameMatch::ANY_LETTER_CASE), c.any_case) << c.name;
    }
}

TEST(Registry, DefaultProfileIsVibrant) {
    EXPECT_EQ(display_name(DEFAULT_PROFILE), "Vibrant");
}

TEST(Registry, UnknownNameIsAnErrorNamingIt) {
    for (const std::string name : {"Brightest", "median", "", "Median "}) {
        try {
            profile_type_from_name(name);
            // Reached only when the lookup returns without throwing; "median" is in the list
            // because this lookup matches exactly.
            ADD_FAILURE() << "accepted '" << name << "'";
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(std::string(error.what()), "Unknown colour profile: " + name);
        }
    }
}

struct BuiltProfile {
    ProfileType type;
    const char* description;
};

// GoogleTest finds this overload through the argument's namespace and prints the profile name
// instead of the raw bytes of the struct.
void PrintTo(const BuiltProfile& p, std::ostream* os) {
    *os << display_name(p.type);
}

class RegistryProfiles : public ::testing::TestWithParam<BuiltProfile> {};

TEST_P(RegistryProfiles, MakesFreshInstanceOfTheNamedClass) {
    const BuiltProfile& p = GetParam();
    const auto first = get_profile(p.type);
    const auto second = get_profile(p.type);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Both objects are still alive here, so different addresses prove that two were built.
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->name(), display_name(p.type));
    EXPECT_EQ(first->description(), p.description);
    EXPECT_EQ(get_profile_description(p.type), p.description);
}

// The display name becomes part of the test name, so it must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, RegistryProfiles,
    ::testing::Values(
        BuiltProfile{ProfileType::AVERAGE,
                     "Smooth blend with saturation boost, dark pixels filtered"},
        BuiltProfile{ProfileType::MODE, "Most common color, with extremes filtered"},
        BuiltProfile{ProfileType::VIBRANT, "Most saturated color for bold results"},
        BuiltProfile{ProfileType::DOMINANT, "K-means clustered dominant color"},
        BuiltProfile{ProfileType::MEDIAN, "Median color, resistant to outliers"},
        BuiltProfile{ProfileType::HIGHLIGHT, "Bright pixels emphasized, captures scene glow"},
        BuiltProfile{ProfileType::WEIGHTED, "Saturation-weighted average for colorful results"}),
    [](const auto& info) { return std::string(display_name(info.param.type)); });

}  // namespace
}  // namespace tondoreel
