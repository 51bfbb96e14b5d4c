#pragma once

namespace tondoreel {

// The status a program of a sanitizer build ends with when a sanitizer halts it (or finds a
// leak at its exit): none of the command's own (0, 1, 2, 130), so that a halt can never pass
// for an ordinary failure of a video.
inline constexpr int SANITIZER_EXIT_STATUS = 99;

// In a sanitizer build (AddressSanitizer, UndefinedBehaviorSanitizer), has every sanitizer
// runtime of the process write its reports to `fd`, unless the user sent them elsewhere
// (log_path in its options). The command points its standard error at a pipe while it runs
// (library_output.h); a report written there is lost when the sanitizer ends the process before
// the pipe's reader passes it on, and dropped under -q, so the reports go around the pipe, to
// the standard error as it was. Does nothing in other builds.
void send_sanitizer_reports_to(int fd);

}  // namespace tondoreel
