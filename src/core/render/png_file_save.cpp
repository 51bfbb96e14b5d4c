/*
 * Streams a PNG into an AtomicFile and commits it only once the whole stream is written.
 */
#include "core/render/png_file_save.h"

#include <system_error>
#include <thread>

#include "core/naming/path_bytes.h"
#include "core/png/png_band_writer.h"
#include "core/save/atomic_file.h"

namespace tondoreel {

void save_png_file(const PngImageView& image, const std::filesystem::path& output_path,
                   const SaveSystemCalls& calls, const std::function<bool()>& should_cancel) {
    AtomicFile file(output_path, calls);
    try {
        // smallest_for always names a row filter, which the band writer requires: 4000 RGB pixels
        // make 12,001 bytes per filtered row, giving NONE.
        write_png_in_bands(file, image, PngOptions::smallest_for(image.width, image.channels),
                           png_band_count(image, std::thread::hardware_concurrency()),
                           should_cancel);
    } catch (const std::system_error& e) {
        // SaveCancelled is not a system_error, so it passes this handler untouched.
        throw std::system_error(e.code(), path_to_bytes(output_path));
    }
    file.commit();
}

}  // namespace tondoreel
