#pragma once

namespace tondoreel {

// How many columns the terminal behind a file descriptor has now, so that the progress line
// can be cut to it: an uncut line longer than the terminal wraps, and each redraw then
// leaves one more line behind. The size is asked of the terminal once, and again after each
// SIGWINCH (the terminal was resized; tmux and ssh pass it on). Zero when the descriptor is no
// terminal or the terminal does not tell.
class TerminalWidth {
public:
    explicit TerminalWidth(int fd);
    ~TerminalWidth();
    TerminalWidth(const TerminalWidth&) = delete;
    TerminalWidth& operator=(const TerminalWidth&) = delete;

    int columns();

private:
    int _fd;
    int _columns = 0;
    bool _known = false;
};

}  // namespace tondoreel
