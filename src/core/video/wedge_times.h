#pragma once

namespace tondoreel {

// The stretch of running time each wedge covers, in seconds: wedge i from first + i x length to
// first + (i + 1) x length, as the sampling plan cut it.
struct WedgeTimes {
    double first = 0.0;   // where wedge 0 starts
    double length = 0.0;  // one wedge's share of the time

    double start_of(int wedge) const { return first + static_cast<double>(wedge) * length; }
    double end_of(int wedge) const { return first + static_cast<double>(wedge + 1) * length; }
};

}  // namespace tondoreel
