#pragma once

namespace tondoreel {

// The transfer curves that take a picture's coded values to light and back, each a pure
// function of one component. Display light is in cd/m²; relative light runs 0 to 1.

// SMPTE ST 2084 (PQ): coded value 0–1 to display light, 0 to 10000 cd/m², and back.
double pq_to_light(double coded);
double light_to_pq(double light);

// ARIB STD-B67 (HLG): coded value 0–1 to relative scene light, 0 to 1 (the inverse OETF).
double hlg_to_scene_light(double coded);
// The HLG display's system gamma for a display of peak `peak` cd/m² (1.2 at 1000 cd/m²).
double hlg_system_gamma(double peak);
// BT.2100's HLG OOTF on a display of peak `peak` cd/m², applied to luminance: the display light
// of each component is its scene light times this gain, peak × Ys^(γ − 1), where Ys is the
// scene luminance (0 to 1) and γ the display's system gamma. A grey's components thus each
// become peak × E^γ; a colour keeps the ratios of its components, and with them its hue and
// saturation.
double hlg_ootf_gain(double scene_luminance, double peak);

// BT.1886 with a black of zero: SDR coded value 0–1 to relative display light (power 2.4), and
// back. The SDR pictures the profiles know are coded this way.
double sdr_to_light(double coded);
double light_to_sdr(double light);

}  // namespace tondoreel
