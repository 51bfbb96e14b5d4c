// Whole video files, however mangled: their bytes are written to a file named like a video and
// extracted into a few wedges. An extraction either fails with an exception or gives one colour
// per wedge and a report that adds up; it never crashes, and a file that claims more frames
// than it holds is read no further than its end.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "core/video/video_processor.h"

namespace {

constexpr int WEDGES = 36;

void check(bool holds, const char* what) {
    if (!holds) {
        throw std::logic_error(what);
    }
}

std::filesystem::path input_path() {
    return std::filesystem::temp_directory_path() /
           ("tondoreel-fuzz-" + std::to_string(::getpid()) + ".mov");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path path = input_path();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    tondoreel::Extraction extraction;
    bool extracted = false;
    try {
        tondoreel::VideoProcessor processor(1.0, 8);
        extraction = processor.extract(path, tondoreel::ProfileType::MEDIAN, WEDGES);
        extracted = true;
    } catch (const std::exception&) {
        // Refusing a file is fine; crashing or hanging on it is not.
    }
    std::filesystem::remove(path);
    if (extracted) {
        const tondoreel::ExtractionReport& report = extraction.report;
        check(extraction.colors.size() == WEDGES, "one colour per wedge");
        check(report.frames_read >= 0 && report.frames_read <= report.frames_planned,
              "frames read within the plan");
        check(report.empty_wedges.size() <= WEDGES, "empty wedges");
    }
    return 0;
}
