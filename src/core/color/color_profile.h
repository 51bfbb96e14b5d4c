#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/color/rgb_color.h"

namespace tondoreel {

// The colour profiles, in the order the window offers them. Each one's name, description and
// class are given by its row in PROFILES.
enum class ProfileType { AVERAGE, MODE, VIBRANT, DOMINANT, MEDIAN, HIGHLIGHT, WEIGHTED };

// The profile a run uses unless told otherwise: the window's starting choice.
inline constexpr ProfileType DEFAULT_PROFILE = ProfileType::VIBRANT;

// "Average", "Mode", ... : the member's display name.
std::string_view display_name(ProfileType type);

// The member whose display name is exactly `name`; throws std::invalid_argument otherwise.
ProfileType profile_type_from_name(std::string_view name);

// Reduces the pooled pixels of one wedge to the one colour that stands for it.
// A profile keeps nothing but its constructor parameters; one instance serves a whole video.
class ColorProfile {
public:
    virtual ~ColorProfile() = default;

    virtual std::string_view name() const { return "Base"; }
    virtual std::string_view description() const { return "Base color profile"; }
    virtual RgbColor extract(PixelView pixels) const = 0;
};

struct ProfileEntry {
    ProfileType type;
    std::string_view display_name;  // shown in the window, taken by the command line
    std::string_view description;   // the window's line under the profile choice
    std::unique_ptr<ColorProfile> (*make)();
};

// One row per profile, in enumeration order: the one place where a profile is named,
// described and tied to its class. A new profile needs a member of ProfileType and a row here.
extern const std::span<const ProfileEntry> PROFILES;

// A new instance of the type's profile, built with its default parameters.
std::unique_ptr<ColorProfile> get_profile(ProfileType profile_type);

// The display names in enumeration order.
std::vector<std::string> get_all_profile_names();

// The display names in enumeration order, joined by `separator`: "Average, Mode, ..." for a
// help text; with `last_separator`, the last two are joined by it instead ("..., Highlight or
// Weighted").
std::string joined_profile_names(std::string_view separator);
std::string joined_profile_names(std::string_view separator, std::string_view last_separator);

// How a name given by a user or a file is matched against the display names.
enum class NameMatch { EXACT, ANY_LETTER_CASE };

// The member whose display name is `name` (in ASCII letters of any case, with ANY_LETTER_CASE);
// nothing for an unknown name.
std::optional<ProfileType> profile_named(std::string_view name, NameMatch match);

std::string get_profile_description(ProfileType profile_type);

}  // namespace tondoreel
