#pragma once

#include <filesystem>
#include <functional>

#include "core/png/png_options.h"
#include "core/save/save_system_calls.h"

namespace tondoreel {

// Writes `image` to `output_path` as the smallest PNG the writer makes, compressed on every core,
// replacing the file atomically (AtomicFile) through `calls`. `should_cancel`, when given, is
// asked now and then; a true answer stops the save with SaveCancelled and leaves no file behind.
// Failures of the system throw std::system_error whose message reads "<output_path>: <text>".
void save_png_file(const PngImageView& image, const std::filesystem::path& output_path,
                   const SaveSystemCalls& calls, const std::function<bool()>& should_cancel);

}  // namespace tondoreel
