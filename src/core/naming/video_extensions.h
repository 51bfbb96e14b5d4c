#pragma once

#include <array>
#include <filesystem>
#include <string_view>

#include "core/naming/path_rules.h"

namespace tondoreel {

// One row per video format taken from drops and folders, in the order the window lists them:
// its extension (lower case, with its dot), the name people know it by and its MIME type. A new
// format needs a row here; the drop zone's label, the open dialog's filter and the tests follow.
// The documents that list the formats cannot follow by themselves: the launcher's MimeType
// line (data/org.tondoreel.TondoreelPro.desktop), the manual page (data/man/tondoreel.1.in),
// README and the find commands of docs/batch.md; test_format_documents says which one differs.
struct VideoFormat {
    std::string_view extension;
    std::string_view label;
    std::string_view mime_type;  // as the launcher announces it to the desktop
};

inline constexpr auto VIDEO_FORMATS = std::to_array<VideoFormat>({
    {".mp4", "MP4", "video/mp4"},
    {".avi", "AVI", "video/x-msvideo"},
    {".mkv", "MKV", "video/x-matroska"},
    {".mov", "MOV", "video/quicktime"},
    {".wmv", "WMV", "video/x-ms-wmv"},
    {".flv", "FLV", "video/x-flv"},
    {".webm", "WebM", "video/webm"},
    {".m4v", "M4V", "video/x-m4v"},
});

// The extensions of VIDEO_FORMATS, in the same order.
inline constexpr auto SUPPORTED_EXTENSIONS = [] {
    std::array<std::string_view, VIDEO_FORMATS.size()> extensions{};
    for (std::size_t i = 0; i < VIDEO_FORMATS.size(); ++i) {
        extensions[i] = VIDEO_FORMATS[i].extension;
    }
    return extensions;
}();

// Whether the path's last extension, in any letter case, is a supported one.
bool has_supported_extension(const std::filesystem::path& path);

// Component-wise equality of two paths after lexical normalisation; letter case is
// ignored on Windows only. Nothing is resolved on disk.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

// The same two tests on path texts under explicit platform rules.
bool has_supported_extension(std::string_view path, PathRules rules);
bool same_path(std::string_view a, std::string_view b, PathRules rules);

}  // namespace tondoreel
