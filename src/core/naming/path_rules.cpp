/*
 * Takes paths apart as plain text under rules given by the caller, without touching the disk.
 * Every separator test goes through is_separator, so '/' always separates and a backslash only
 * when the rules say so. last_component and last_extension return views into the caller's text,
 * which must outlive them, while normalized_components returns strings of its own that can be
 * compared one by one.
 */
#include "core/naming/path_rules.h"

#include <algorithm>
#include <cctype>

namespace tondoreel {

namespace {

bool is_separator(char ch, PathRules rules) {
    return ch == '/' || (rules.backslash_separates && ch == '\\');
}

std::string_view trim_trailing_separators(std::string_view path, PathRules rules) {
    while (!path.empty() && is_separator(path.back(), rules)) {
        path.remove_suffix(1);
    }
    return path;
}

// "/" for an absolute path, "//" for a network path (\\server\share) under backslash rules,
// empty otherwise. `path` starts right after the drive letter, if any.
std::string root_of(std::string_view path, PathRules rules) {
    std::size_t leading = 0;
    while (leading < path.size() && is_separator(path[leading], rules)) {
        ++leading;
    }
    if (leading == 0) {
        return {};
    }
    // Three or more leading separators count as one, so "///a" and "/a" get the same root.
    return (rules.backslash_separates && leading == 2) ? "//" : "/";
}

bool starts_with_drive(std::string_view path, PathRules rules) {
    // The cast matters: isalpha is undefined for the negative values that bytes above 127 take
    // where char is signed.
    return rules.backslash_separates && path.size() >= 2 && path[1] == ':' &&
           std::isalpha(static_cast<unsigned char>(path[0])) != 0;
}

}  // namespace

PathRules PathRules::native() {
#ifdef _WIN32
    return {true, true};
#else
    return {false, false};
#endif
}

std::string_view last_component(std::string_view path, PathRules rules) {
    path = trim_trailing_separators(path, rules);
    std::size_t start = path.size();
    while (start > 0 && !is_separator(path[start - 1], rules)) {
        --start;
    }
    return path.substr(start);
}

std::string_view last_extension(std::string_view file_name) {
    const std::size_t dot = file_name.rfind('.');
    // So ".profile", "name." and "name" have no extension, while "a.tar.gz" gives ".gz".
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == file_name.size()) {
        return {};
    }
    return file_name.substr(dot);
}

std::vector<std::string> normalized_components(std::string_view path, PathRules rules) {
    std::vector<std::string> components;
    if (starts_with_drive(path, rules)) {
        components.emplace_back(path.substr(0, 2));
        path.remove_prefix(2);
    }
    // The root's separators stay in `path`; the loop below sees them as empty parts and drops
    // them. Under backslash rules "C:a" gives "C:", "a", but "C:\a" gives "C:", "/", "a", so the
    // two stay different.
    if (std::string root = root_of(path, rules); !root.empty()) {
        components.push_back(std::move(root));
    }
    std::size_t pos = 0;
    while (pos < path.size()) {
        std::size_t end = pos;
        while (end < path.size() && !is_separator(path[end], rules)) {
            ++end;
        }
        const std::string_view part = path.substr(pos, end - pos);
        if (!part.empty() && part != ".") {
            components.emplace_back(part);
        }
        pos = end + 1;
    }
    if (rules.ignore_case) {
        std::transform(components.begin(), components.end(), components.begin(), ascii_lower);
    }
    return components;
}

std::string ascii_lower(std::string_view text) {
    std::string lower(text);
    for (char& ch : lower) {
        if (ch >= 'A' && ch <= 'Z') {
            ch = static_cast<char>(ch - 'A' + 'a');
        }
    }
    return lower;
}

}  // namespace tondoreel
