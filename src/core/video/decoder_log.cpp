/*
 * Sets the process-wide log levels of OpenCV and FFmpeg; the latest call decides what FFmpeg
 * prints.
 */
#include "core/video/decoder_log.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdlib>
#include <opencv2/core/utils/logger.hpp>

namespace tondoreel {

void silence_decoder_logging() {
    // A level chosen through the environment is kept.
    if (std::getenv("OPENCV_LOG_LEVEL") == nullptr) {
        cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    }
    av_log_set_level(AV_LOG_QUIET);
}

void show_decoder_errors() {
    av_log_set_level(AV_LOG_ERROR);
}

}  // namespace tondoreel
