#pragma once

#include <array>
#include <optional>

namespace tondoreel {

// Linear light of three components, in the order R, G, B.
using LinearRgb = std::array<double, 3>;
// A 3 × 3 matrix, row by row.
using Matrix3 = std::array<double, 9>;

LinearRgb multiply(const Matrix3& m, const LinearRgb& v);

// The matrix from linear light in the primaries of `primaries` (an AVColorPrimaries code) to
// linear light in BT.709's primaries, both with the D65 white. Absent for BT.709 itself and
// for codes whose primaries we do not know, which are taken as BT.709 as players take them.
std::optional<Matrix3> primaries_to_bt709(int primaries);

// The luminance weights of linear light in the primaries of `primaries` (the Y row of its RGB to
// XYZ matrix): BT.2020's are 0.2627, 0.6780, 0.0593. BT.709's for codes we do not know.
LinearRgb luminance_weights(int primaries);

// Brings a colour that fell outside BT.709 (a negative component, from a wider gamut) or above
// SDR white (a component above 1, a highlight) into the unit cube without turning its hue:
// first towards the grey of its own luminance until no component is negative, then scaled
// down until none is above 1.
LinearRgb bring_into_gamut(LinearRgb rgb);

}  // namespace tondoreel
