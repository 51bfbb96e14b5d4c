#pragma once

namespace tondoreel {

// The share of one processor an extraction may use, as whole percents: the window's slider
// and the command line's --cpu both offer this range. The extractor takes it as a fraction.
inline constexpr int MIN_CPU_PERCENT = 25;
inline constexpr int MAX_CPU_PERCENT = 100;
inline constexpr int DEFAULT_CPU_PERCENT = 75;  // the window's starting value

inline constexpr double cpu_limit_of_percent(int percent) {
    return percent / 100.0;
}

inline constexpr double MIN_CPU_LIMIT = cpu_limit_of_percent(MIN_CPU_PERCENT);
inline constexpr double MAX_CPU_LIMIT = cpu_limit_of_percent(MAX_CPU_PERCENT);
inline constexpr double DEFAULT_CPU_LIMIT = cpu_limit_of_percent(DEFAULT_CPU_PERCENT);

}  // namespace tondoreel
