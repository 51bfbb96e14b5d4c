#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace tondoreel {

// A text of a test case (a file name, a path) as the name of the case in a parameterised suite,
// which GoogleTest allows only letters, digits and '_' in. Without one it prints the index, or
// the case's bytes, so that a failure would not say which case failed.
//
// Letters and digits stay; every other character becomes a word, joined by '_', so that texts
// that differ only in punctuation get different names: "C:\\a b.mp4" is
// "C_colon_backslash_a_space_b_dot_mp4", "movie.mp4." is "movie_dot_mp4_dot". Bytes beyond ASCII
// are spelled in hexadecimal, a run of them as one word ("Fête" is "F_xC3AA_te"); "" is "empty".
inline std::string case_name(std::string_view text) {
    if (text.empty()) {
        return "empty";
    }
    auto word_of = [](char c) -> std::string_view {
        static constexpr std::pair<char, std::string_view> WORDS[] = {
            {'.', "dot"},   {'/', "slash"},     {'\\', "backslash"}, {' ', "space"},
            {':', "colon"}, {';', "semicolon"}, {',', "comma"},      {'_', "underscore"},
            {'-', "dash"},  {'$', "dollar"},    {'\'', "quote"},     {'"', "doublequote"},
        };
        for (const auto& [symbol, word] : WORDS) {
            if (symbol == c) {
                return word;
            }
        }
        return {};
    };
    auto is_alnum = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string name;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!name.empty()) {
            name += '_';
        }
        const char c = text[i];
        if (is_alnum(c)) {
            for (; i < text.size() && is_alnum(text[i]); ++i) {
                name += text[i];
            }
        } else if (static_cast<unsigned char>(c) >= 0x80) {
            name += 'x';
            for (; i < text.size() && static_cast<unsigned char>(text[i]) >= 0x80; ++i) {
                const auto byte = static_cast<unsigned char>(text[i]);
                name += HEX[byte >> 4];
                name += HEX[byte & 0xF];
            }
        } else if (const std::string_view word = word_of(c); !word.empty()) {
            name += word;
            ++i;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            name += 'x';
            name += HEX[byte >> 4];
            name += HEX[byte & 0xF];
            ++i;
        }
    }
    return name;
}

}  // namespace tondoreel
