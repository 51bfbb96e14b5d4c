#pragma once

namespace tondoreel {

// Keeps what the video libraries print on their own off the terminal: FFmpeg's log ("moov atom
// not found", "overread 8", one line per damaged packet) and OpenCV's. Each library is silenced
// at its own log level; standard error itself stays open, so the program's own messages, Qt's
// and a sanitizer's still arrive. Nothing here changes what is decoded.
//
// Call once at start-up, before any video is opened. A level the user set for OpenCV in the
// environment (OPENCV_LOG_LEVEL) is left as it is.
void silence_decoder_logging();

// What a diagnosis asks for instead (--verbose): FFmpeg's errors, each damaged packet's line
// among them, and nothing of its chatter about streams that decode well.
void show_decoder_errors();

}  // namespace tondoreel
