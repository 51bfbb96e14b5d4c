/*
 * Opens a local file through libavformat, with the stop wired in before the first call that may
 * block, and returns a pointer that closes it.
 */
#include "core/video/file_input.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <system_error>

namespace tondoreel {

namespace {

// Polled by libavformat while it may block; 1 makes the pending call fail.
int interrupt(void* stop) {
    return static_cast<const ReadingStop*>(stop)->requested() ? 1 : 0;
}

}  // namespace

int first_video_stream(const AVFormatContext& input) {
    for (unsigned i = 0; i < input.nb_streams; ++i) {
        if (input.streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void FileInputCloser::operator()(AVFormatContext* context) const {
    avformat_close_input(&context);
}

FileInput open_file_input(const std::filesystem::path& path, const ReadingStop& stop) {
    std::error_code error;
    // Made absolute, a name such as "http:x" starts with a slash and cannot pass for a protocol.
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) {
        return nullptr;
    }
    AVFormatContext* context = avformat_alloc_context();
    if (context == nullptr) {
        return nullptr;
    }
    context->interrupt_callback.callback = interrupt;
    context->interrupt_callback.opaque = const_cast<ReadingStop*>(&stop);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avformat_open_input(&context, absolute.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        return nullptr;  // the context is freed on failure
    }
    // Owned from here on, so the failed return below closes the context too.
    FileInput input(context);
    if (avformat_find_stream_info(context, nullptr) < 0) {
        return nullptr;
    }
    return input;
}

}  // namespace tondoreel
