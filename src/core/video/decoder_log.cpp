#include "core/video/decoder_log.h"

#include <dlfcn.h>

#include <cstdlib>
#include <opencv2/core/utils/logger.hpp>

namespace tondoreel {

namespace {

bool is_set(const char* name) {
    return std::getenv(name) != nullptr;
}

// GLib's default log handler, replaced through the symbol GLib exports: the program does not
// link GLib itself, GStreamer brings it in with OpenCV's video library.
using GLogFunc = void (*)(const char* domain, int level, const char* message, void* data);
using SetDefaultHandler = GLogFunc (*)(GLogFunc handler, void* data);

void drop_glib_message(const char*, int, const char*, void*) {}

void silence_glib() {
    const auto set_handler =
        reinterpret_cast<SetDefaultHandler>(::dlsym(RTLD_DEFAULT, "g_log_set_default_handler"));
    if (set_handler != nullptr) {
        set_handler(drop_glib_message, nullptr);
    }
}

}  // namespace

void silence_decoder_logging() {
    if (!is_set("OPENCV_LOG_LEVEL")) {
        cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    }
    // OpenCV's FFmpeg backend sets FFmpeg's level itself when it starts (to "errors"), so
    // FFmpeg's own switch would be overwritten; this is the backend's way to choose the level.
    // -8 is AV_LOG_QUIET.
    if (!is_set("OPENCV_FFMPEG_LOGLEVEL") && !is_set("OPENCV_FFMPEG_DEBUG")) {
        ::setenv("OPENCV_FFMPEG_LOGLEVEL", "-8", 0);
    }
    if (!is_set("G_MESSAGES_DEBUG")) {
        silence_glib();
    }
}

}  // namespace tondoreel
