#pragma once

namespace tondoreel {

// Keeps what the video libraries print on their own off the terminal: OpenCV's log (the
// backends it tried, their exceptions), FFmpeg's (through OpenCV's FFmpeg backend: "moov atom
// not found", "overread 8", one line per damaged packet) and GLib's warnings and criticals
// (GStreamer's). Each library is silenced at its own switch, its log level or its handler;
// standard error itself stays open, so the program's own messages, Qt's and a sanitizer's
// still arrive. Nothing here changes which backend opens a file or what it decodes.
//
// Call once at start-up, before any video is opened and before other threads exist (it sets
// environment variables that OpenCV reads when its FFmpeg backend starts). A setting the user
// made in the environment (OPENCV_LOG_LEVEL, OPENCV_FFMPEG_LOGLEVEL, OPENCV_FFMPEG_DEBUG,
// G_MESSAGES_DEBUG) is left as it is.
void silence_decoder_logging();

}  // namespace tondoreel
