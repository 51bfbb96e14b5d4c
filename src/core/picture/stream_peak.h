#pragma once

#include "core/picture/stream_color.h"

namespace tondoreel {

// The brightest light an HDR stream holds, cd/m², as the tone curve takes it: the smaller of
// its mastering display's peak and its brightest pixel (MaxCLL) among those tags that can be
// true, else DEFAULT_HDR_PEAK; for HLG always DEFAULT_HDR_PEAK, the peak of the nominal display
// its signal is defined for. A tag that cannot be true is left out as if it were absent, so such
// a stream reads as an untagged one: a mastering display dimmer than an SDR display (below
// 100 cd/m²), brighter than PQ can code (10,000 cd/m²), or whose black is not below its peak; a
// brightest pixel below 100 cd/m² or above 10,000 (a stream whose light really stays below
// 100 cd/m² loses nothing by it: the curve leaves such light untouched whatever the peak).
double stream_peak(const StreamColor& color);

}  // namespace tondoreel
