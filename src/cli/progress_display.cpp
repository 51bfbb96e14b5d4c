/*
 * Keeps one status line current by erasing and rewriting it through the given writer. A start
 * builds the label and draws an empty bar, updates redraw it, and a finish erases it. The drawn
 * flag ties them together: an update before a start or after a finish writes nothing.
 */
#include "progress_display.h"

#include <algorithm>

namespace tondoreel {

namespace {

constexpr int BAR_WIDTH = 30;
constexpr int MAX_NAME_CHARACTERS = 40;
// Return to the line's start and erase it.
constexpr char CLEAR_LINE[] = "\r\x1b[K";

// Keeps the end of a long path, where the file's own name is.
QString shortened(const QString& name) {
    if (name.size() <= MAX_NAME_CHARACTERS) {
        return name;
    }
    // The ellipsis takes one of the 40 places, leaving 39 for the name's end.
    return QChar(0x2026) + name.right(MAX_NAME_CHARACTERS - 1);
}

}  // namespace

ProgressDisplay::ProgressDisplay(Writer write, bool terminal, bool quiet)
    : _write(std::move(write)), _terminal(terminal), _quiet(quiet) {}

void ProgressDisplay::start(int position, int count, const QString& name) {
    if (_quiet) {
        return;
    }
    finish();
    _label = QStringLiteral("[%1/%2] ").arg(position).arg(count).toUtf8();
    if (!_terminal) {
        _write(_label + name.toUtf8() + '\n');
        return;
    }
    _label += shortened(name).toUtf8();
    _shown_percent = 0;
    _draw();
}

void ProgressDisplay::update(double percent) {
    if (_quiet || !_terminal || !_drawn) {
        return;
    }
    // The fraction is cut off, so 99.9 still shows as 99.
    const int whole = std::clamp(static_cast<int>(percent), 0, 100);
    if (whole == _shown_percent) {
        return;
    }
    _shown_percent = whole;
    _draw();
}

void ProgressDisplay::finish() {
    if (_drawn) {
        _write(CLEAR_LINE);
        _drawn = false;
    }
}

void ProgressDisplay::_draw() {
    // Integer division: 50 percent fills 15 of the 30 cells, 3 percent none.
    const int filled = _shown_percent * BAR_WIDTH / 100;
    const QByteArray bar = QByteArray(filled, '#') + QByteArray(BAR_WIDTH - filled, '-');
    _write(CLEAR_LINE + _label + " [" + bar + "] " +
           QByteArray::number(_shown_percent).rightJustified(3) + '%');
    _drawn = true;
}

}  // namespace tondoreel
