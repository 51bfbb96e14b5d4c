#pragma once

#include <filesystem>
#include <memory>

#include "core/video/reading_stop.h"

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
// block, then and later, asks `stop`, which must outlive the input.
FileInput open_file_input(const std::filesystem::path& path, const ReadingStop& stop);

// The stream every reading of a file takes: its first video stream; -1 when it has none.
int first_video_stream(const AVFormatContext& input);

}  // namespace tondoreel
