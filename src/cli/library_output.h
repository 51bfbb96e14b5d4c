#pragma once

#include <string>
#include <thread>

namespace tondoreel {

// What the video libraries write straight to the standard error, past every log switch (some
// container parsers print with fprintf and quote the file's own bytes), is taken through a pipe
// while the filter lives: dropped when `drop`, otherwise passed on line by line with control
// characters escaped as in names, so that no file can move the cursor or clear the terminal.
// The program's own lines go to terminal_fd(), the standard error as it was, and so do a
// sanitizer build's reports (sanitizer_reports.h), which no filter must lose.
class LibraryOutputFilter {
public:
    explicit LibraryOutputFilter(bool drop);
    // Puts the standard error back and passes on what is still in the pipe.
    ~LibraryOutputFilter();
    LibraryOutputFilter(const LibraryOutputFilter&) = delete;
    LibraryOutputFilter& operator=(const LibraryOutputFilter&) = delete;

    // Where the program writes its own messages; the standard error itself when no pipe could
    // be made (the libraries' lines then pass as they are).
    int terminal_fd() const { return _terminal_fd; }

private:
    void _pump();
    void _pass_on(const std::string& line) const;

    bool _drop;
    int _terminal_fd;
    int _read_fd = -1;
    std::thread _thread;
};

// One line of a library, as it is shown: control characters and bytes that are not UTF-8
// escaped, the line's own end kept.
std::string shown_library_line(const std::string& line);

}  // namespace tondoreel
