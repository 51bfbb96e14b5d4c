#pragma once

#include <filesystem>

namespace tondoreel {

// The named temporaries of saves in progress, process-wide, so that a process that has to end
// at once (a stop that a stuck library call would otherwise keep waiting) can remove them
// first and leave nothing behind. Unnamed temporaries need no entry: they vanish by themselves.
void add_live_temporary(const std::filesystem::path& path);
void drop_live_temporary(const std::filesystem::path& path);

// Removes every temporary still listed. Only for the very end of the process: saves still
// running lose their file.
void remove_live_temporaries() noexcept;

}  // namespace tondoreel
