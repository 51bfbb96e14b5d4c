#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/color/rgb_color.h"

namespace tondoreel {

// The seven colour profiles, in the order the window offers them.
enum class ProfileType { AVERAGE, MODE, VIBRANT, DOMINANT, MEDIAN, HIGHLIGHT, WEIGHTED };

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
    std::unique_ptr<ColorProfile> (*make)();
};

// Every profile type with the factory of its class, in enumeration order.
extern const std::array<ProfileEntry, 7> PROFILES;

// A new instance of the type's profile, built with its default parameters.
std::unique_ptr<ColorProfile> get_profile(ProfileType profile_type);

// The seven display names in enumeration order.
std::vector<std::string> get_all_profile_names();

std::string get_profile_description(ProfileType profile_type);

}  // namespace tondoreel
