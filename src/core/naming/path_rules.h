#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tondoreel {

// How a platform spells paths: which characters separate components and whether letter case
// tells names apart. Paths are handled as text here, so both platforms' rules can be applied
// (and tested) anywhere.
struct PathRules {
    bool backslash_separates = false;
    bool ignore_case = false;

    // The rules of the system this program was built for.
    static PathRules native();
};

// The last component of `path`, trailing separators ignored; empty for a root or empty path.
std::string_view last_component(std::string_view path, PathRules rules);

// The extension of a file name: from its last dot to the end, dot included, when that dot is
// neither the first nor the last character; otherwise empty.
std::string_view last_extension(std::string_view file_name);

// The components of `path` after lexical normalisation: repeated separators, "." components
// and trailing separators are dropped; ".." stays as it is. A leading root becomes a component
// of its own ("/", or "//" for a network path under backslash rules), so an absolute path never
// equals a relative one. Letters are folded to lower case when the rules ignore case.
std::vector<std::string> normalized_components(std::string_view path, PathRules rules);

// ASCII letters in lower case; other bytes unchanged.
std::string ascii_lower(std::string_view text);

}  // namespace tondoreel
