/*
 * Ties each profile type to its display name, description and factory through one constant table,
 * and answers lookups from it. Lookups by type index the table through a bounds-checked helper,
 * while lookups by name scan the rows in order. The index works only because a compile-time check
 * holds the rows to the enumeration's order.
 */
#include "core/color/color_profile.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "core/color/average_profile.h"
#include "core/color/dominant_profile.h"
#include "core/color/highlight_profile.h"
#include "core/color/median_profile.h"
#include "core/color/mode_profile.h"
#include "core/color/vibrant_profile.h"
#include "core/color/weighted_profile.h"

namespace tondoreel {

namespace {

// Every profile is made with its default parameters.
template <typename Profile>
std::unique_ptr<ColorProfile> make() {
    // The pointer converts to the base class on return, which gives every instantiation the same
    // signature and lets the table hold them as plain function pointers.
    return std::make_unique<Profile>();
}

constexpr ProfileEntry PROFILE_TABLE[] = {
    {ProfileType::AVERAGE, "Average", "Smooth blend with saturation boost, dark pixels filtered",
     make<AverageProfile>},
    {ProfileType::MODE, "Mode", "Most common color, with extremes filtered", make<ModeProfile>},
    {ProfileType::VIBRANT, "Vibrant", "Most saturated color for bold results",
     make<VibrantProfile>},
    {ProfileType::DOMINANT, "Dominant", "K-means clustered dominant color", make<DominantProfile>},
    {ProfileType::MEDIAN, "Median", "Median color, resistant to outliers", make<MedianProfile>},
    {ProfileType::HIGHLIGHT, "Highlight", "Bright pixels emphasized, captures scene glow",
     make<HighlightProfile>},
    {ProfileType::WEIGHTED, "Weighted", "Saturation-weighted average for colorful results",
     make<WeightedProfile>},
};

// A type's row is found by its value, so the rows must follow the enumeration.
constexpr bool rows_follow_the_enumeration() {
    // Swapping the MODE and VIBRANT rows, for example, would put value 2 at index 1 and stop the
    // build.
    for (std::size_t i = 0; i < std::size(PROFILE_TABLE); ++i) {
        if (static_cast<std::size_t>(PROFILE_TABLE[i].type) != i) {
            return false;
        }
    }
    return true;
}
static_assert(rows_follow_the_enumeration());

const ProfileEntry& row_of(ProfileType type) {
    const auto i = static_cast<std::size_t>(type);
    // The check guards against values cast from integers: with seven rows, 7 throws, and so does
    // -1, which becomes a huge index when converted to unsigned.
    if (i >= PROFILES.size()) {
        throw std::invalid_argument("Unknown colour profile");
    }
    return PROFILES[i];
}

}  // namespace

// A span over a constant table is initialised before any code runs, so other files may use
// it during their own static initialisation.
const std::span<const ProfileEntry> PROFILES = PROFILE_TABLE;

std::string_view display_name(ProfileType type) {
    return row_of(type).display_name;
}

ProfileType profile_type_from_name(std::string_view name) {
    // Letter case counts here, so "average" throws although "Average" is found.
    if (const std::optional<ProfileType> type = profile_named(name, NameMatch::EXACT)) {
        return *type;
    }
    throw std::invalid_argument("Unknown colour profile: " + std::string(name));
}

std::optional<ProfileType> profile_named(std::string_view name, NameMatch match) {
    // The names are ASCII; a byte beyond it never matches, whatever its case would be.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    // Passing both end iterators makes a difference in length a mismatch, so "Mod" does not match
    // "Mode" and neither view is read past its end.
    const auto same_letters = [&](std::string_view a, std::string_view b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [&](char x, char y) { return lower(x) == lower(y); });
    };
    for (const ProfileEntry& entry : PROFILES) {
        if (match == NameMatch::EXACT ? entry.display_name == name
                                      : same_letters(entry.display_name, name)) {
            return entry.type;
        }
    }
    return std::nullopt;
}

// Each call builds a separate object that the caller owns; a type outside the table throws before
// anything is made.
std::unique_ptr<ColorProfile> get_profile(ProfileType profile_type) {
    return row_of(profile_type).make();
}

std::vector<std::string> get_all_profile_names() {
    std::vector<std::string> names;
    names.reserve(PROFILES.size());
    for (const ProfileEntry& entry : PROFILES) {
        names.emplace_back(entry.display_name);
    }
    return names;
}

std::string joined_profile_names(std::string_view separator) {
    return joined_profile_names(separator, separator);
}

std::string joined_profile_names(std::string_view separator, std::string_view last_separator) {
    std::string joined;
    for (std::size_t i = 0; i < PROFILES.size(); ++i) {
        if (i > 0) {
            // The separator goes in before each name but the first, and the last name is the one
            // where i + 1 equals the size. With ", " and " or ", the seventh name (i = 6) gets "
            // or " before it, ending the text in "Highlight or Weighted".
            joined += i + 1 == PROFILES.size() ? last_separator : separator;
        }
        joined += PROFILES[i].display_name;
    }
    return joined;
}

// The text comes from the table row, so no profile is built to get it; an unknown type throws as
// in the other lookups by type.
std::string get_profile_description(ProfileType profile_type) {
    return std::string(row_of(profile_type).description);
}

}  // namespace tondoreel
