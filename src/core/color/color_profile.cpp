#include "core/color/color_profile.h"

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

std::string_view display_name(ProfileType type) {
    switch (type) {
        case ProfileType::AVERAGE:
            return "Average";
        case ProfileType::MODE:
            return "Mode";
        case ProfileType::VIBRANT:
            return "Vibrant";
        case ProfileType::DOMINANT:
            return "Dominant";
        case ProfileType::MEDIAN:
            return "Median";
        case ProfileType::HIGHLIGHT:
            return "Highlight";
        case ProfileType::WEIGHTED:
            return "Weighted";
    }
    throw std::invalid_argument("Unknown colour profile");
}

ProfileType profile_type_from_name(std::string_view name) {
    for (const auto& entry : PROFILES) {
        if (display_name(entry.type) == name) {
            return entry.type;
        }
    }
    throw std::invalid_argument("Unknown colour profile: " + std::string(name));
}

namespace {
// Every profile is made with its default parameters.
template <typename Profile>
std::unique_ptr<ColorProfile> make() {
    return std::make_unique<Profile>();
}
}  // namespace

const std::array<ProfileEntry, 7> PROFILES = {{
    {ProfileType::AVERAGE, make<AverageProfile>},
    {ProfileType::MODE, make<ModeProfile>},
    {ProfileType::VIBRANT, make<VibrantProfile>},
    {ProfileType::DOMINANT, make<DominantProfile>},
    {ProfileType::MEDIAN, make<MedianProfile>},
    {ProfileType::HIGHLIGHT, make<HighlightProfile>},
    {ProfileType::WEIGHTED, make<WeightedProfile>},
}};

std::unique_ptr<ColorProfile> get_profile(ProfileType profile_type) {
    return PROFILES.at(static_cast<std::size_t>(profile_type)).make();
}

std::vector<std::string> get_all_profile_names() {
    std::vector<std::string> names;
    names.reserve(PROFILES.size());
    for (const auto& entry : PROFILES) {
        names.emplace_back(display_name(entry.type));
    }
    return names;
}

std::string get_profile_description(ProfileType profile_type) {
    return std::string(get_profile(profile_type)->description());
}

}  // namespace tondoreel
