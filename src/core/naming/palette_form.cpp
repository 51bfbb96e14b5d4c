/*
 * Translates palette shapes and formats to and from their names by searching two small tables, and
 * supplies the matching file name parts. Both directions read the same table, so a listed value's
 * name leads back to that value. The file name parts are chosen separately, so a new form needs
 * changes in both places.
 */
#include "core/naming/palette_form.h"

#include <array>
#include <utility>

namespace tondoreel {

namespace {

constexpr std::array<std::pair<PaletteShape, std::string_view>, 2> SHAPE_NAMES{{
    {PaletteShape::DISC, "disc"},
    {PaletteShape::STRIP, "strip"},
}};

constexpr std::array<std::pair<PaletteFormat, std::string_view>, 2> FORMAT_NAMES{{
    {PaletteFormat::PNG, "png"},
    {PaletteFormat::SVG, "svg"},
}};

template <typename Value, std::size_t N>
std::string_view name_in(const std::array<std::pair<Value, std::string_view>, N>& table,
                         Value value) {
    for (const auto& [member, name] : table) {
        if (member == value) {
            return name;
        }
    }
    // A value without a row gets an empty name, not an error.
    return {};
}

// The match is exact, letter case included: "svg" is found, "SVG" gives nullopt.
template <typename Value, std::size_t N>
std::optional<Value> value_in(const std::array<std::pair<Value, std::string_view>, N>& table,
                              std::string_view name) {
    for (const auto& [member, member_name] : table) {
        if (member_name == name) {
            return member;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string_view shape_name(PaletteShape shape) {
    return name_in(SHAPE_NAMES, shape);
}

std::string_view format_name(PaletteFormat format) {
    return name_in(FORMAT_NAMES, format);
}

std::optional<PaletteShape> shape_named(std::string_view name) {
    return value_in(SHAPE_NAMES, name);
}

std::optional<PaletteFormat> format_named(std::string_view name) {
    return value_in(FORMAT_NAMES, name);
}

std::string_view shape_suffix(PaletteShape shape) {
    return shape == PaletteShape::STRIP ? "_strip" : "";
}

// Any format other than SVG gets ".png", so a new one would silently share that extension until
// handled here.
std::string_view format_extension(PaletteFormat format) {
    return format == PaletteFormat::SVG ? ".svg" : ".png";
}

}  // namespace tondoreel
