#pragma once

#include <filesystem>
#include <functional>
#include <memory>

extern "C" {
struct AVFormatContext;
}

namespace tondoreel {

// A demuxer opened on a file; closing it closes the file.
struct FileInputCloser {
    void operator()(AVFormatContext* context) const;
};
using FileInput = std::unique_ptr<AVFormatContext, FileInputCloser>;

// Opens `path` as a file, never as another protocol whatever its name looks like, and reads
// its streams' parameters; nothing when it cannot. No lock is held, and every call that may
// block asks `stop_requested` (an empty one never stops), which must outlive the input.
FileInput open_file_input(const std::filesystem::path& path,
                          const std::function<bool()>& stop_requested);

}  // namespace tondoreel
