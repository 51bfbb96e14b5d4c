#include "batch/palette_clash.h"

#include <map>
#include <system_error>

namespace tondoreel {

namespace fs = std::filesystem;

std::vector<std::optional<std::size_t>> earlier_palette_owners(
    const std::vector<fs::path>& palettes) {
    std::vector<std::optional<std::size_t>> owners(palettes.size());
    std::map<fs::path, std::size_t> first_of;
    for (std::size_t i = 0; i < palettes.size(); ++i) {
        if (palettes[i].empty()) {
            continue;
        }
        // "clip_palette.png" and "./clip_palette.png" are one file; only the current folder
        // is asked for, and should that fail the path is compared as it stands.
        std::error_code ignored;
        fs::path absolute = fs::absolute(palettes[i], ignored);
        if (absolute.empty()) {
            absolute = palettes[i];
        }
        const auto [it, first] = first_of.try_emplace(absolute.lexically_normal(), i);
        if (!first) {
            owners[i] = it->second;
        }
    }
    return owners;
}

QString palette_clash_message(const QString& palette, const QString& other_video) {
    return QStringLiteral("Its palette %1 would overwrite the palette of %2")
        .arg(palette, other_video);
}

}  // namespace tondoreel
