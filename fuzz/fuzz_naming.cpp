// The naming rules and the drop zone's path rules take any text a file system can hold.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "core/naming/output_name.h"
#include "core/naming/video_extensions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Bytes before the first newline become one path and the rest the other: "x\ny" gives x and y.
    // Without a newline, npos makes substr take everything, so both paths hold the same text.
    const auto split = text.find('\n');
    const std::filesystem::path a(text.substr(0, split));
    const std::filesystem::path b(split == std::string::npos ? text : text.substr(split + 1));

    // The answer is discarded; the call only has to get through any text without throwing or
    // crashing.
    tondoreel::has_supported_extension(a);
    if (!tondoreel::same_path(a, a) || tondoreel::same_path(a, b) != tondoreel::same_path(b, a)) {
        throw std::logic_error("path equality must be reflexive and symmetric");
    }
    for (const auto& entry : tondoreel::PROFILES) {
        const std::string name = tondoreel::output_file_name(a, entry.type);
        // The length is tested first because size() - 4 would wrap around for a shorter name.
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".png") != 0) {
            throw std::logic_error("every palette name ends in .png");
        }
        tondoreel::output_path_for(a, entry.type, b);
        tondoreel::output_path_for(a, entry.type, std::nullopt);
    }
    return 0;
}
