#include "progress_display.h"

#include <QList>
#include <algorithm>

namespace tondoreel {

namespace {

constexpr int BAR_WIDTH = 30;
constexpr int MAX_NAME_CHARACTERS = 40;
// Below these the name and the bar say nothing any more.
constexpr int MIN_NAME_COLUMNS = 8;
constexpr int MIN_BAR_WIDTH = 10;
// Return to the line's start and erase it.
constexpr char CLEAR_LINE[] = "\r\x1b[K";

bool wide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
           (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
}

int columns_of(char32_t c) {
    const QChar::Category category = QChar::category(c);
    if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing ||
        category == QChar::Other_Format) {
        return 0;
    }
    return wide(c) ? 2 : 1;
}

// The end of `text` in at most `columns` columns, with an ellipsis in front when cut.
QString end_within(const QString& text, int columns) {
    if (terminal_columns(text) <= columns) {
        return text;
    }
    const QList<uint> points = text.toUcs4();
    int used = 1;  // the ellipsis
    qsizetype first = points.size();
    while (first > 0 && used + columns_of(points[first - 1]) <= columns) {
        --first;
        used += columns_of(points[first]);
    }
    QString kept;
    for (qsizetype i = first; i < points.size(); ++i) {
        kept += QString::fromUcs4(reinterpret_cast<const char32_t*>(&points[i]), 1);
    }
    return QChar(0x2026) + kept;
}

// The start of `text` in at most `columns` columns.
QString start_within(const QString& text, int columns) {
    QString kept;
    int used = 0;
    for (const uint point : text.toUcs4()) {
        const int width = columns_of(point);
        if (used + width > columns) {
            break;
        }
        used += width;
        kept += QString::fromUcs4(reinterpret_cast<const char32_t*>(&point), 1);
    }
    return kept;
}

QString bar_of(int percent, int width) {
    const int filled = percent * width / 100;
    return QStringLiteral(" [") + QString(filled, u'#') + QString(width - filled, u'-') +
           QStringLiteral("] ");
}

// Keeps the end of a long path, where the file's own name is.
QString shortened(const QString& name) {
    if (name.size() <= MAX_NAME_CHARACTERS) {
        return name;
    }
    // The ellipsis takes one of the 40 places, leaving 39 for the name's end.
    return QChar(0x2026) + name.right(MAX_NAME_CHARACTERS - 1);
}

}  // namespace

int terminal_columns(const QString& text) {
    int columns = 0;
    for (const uint point : text.toUcs4()) {
        columns += columns_of(point);
    }
    return columns;
}

QString progress_line(const QString& label, const QString& name, int percent, int columns) {
    const QString shown_percent = QString::number(percent).rightJustified(3) + u'%';
    QString whole = label + shortened(name) + bar_of(percent, BAR_WIDTH) + shown_percent;
    const int room = columns - 1;
    if (columns <= 0 || terminal_columns(whole) <= room) {
        return whole;
    }
    const int fixed = terminal_columns(label) + terminal_columns(shown_percent);
    // The name as long as there is room beside the whole bar...
    const int bar_columns = BAR_WIDTH + 4;  // with " [" and "] "
    if (room - fixed - bar_columns >= MIN_NAME_COLUMNS) {
        return label + end_within(shortened(name), room - fixed - bar_columns) +
               bar_of(percent, BAR_WIDTH) + shown_percent;
    }
    // ...then a shorter bar beside the shortest name...
    const int name_columns = std::min(MIN_NAME_COLUMNS, terminal_columns(shortened(name)));
    const int bar_width = room - fixed - name_columns - 4;
    if (bar_width >= MIN_BAR_WIDTH) {
        return label + end_within(shortened(name), name_columns) + bar_of(percent, bar_width) +
               shown_percent;
    }
    // ...then no bar at all, and at last whatever fits.
    const QString bare =
        label + end_within(shortened(name), std::max(1, room - fixed - 1)) + u' ' + shown_percent;
    return start_within(bare, std::max(1, room));
}

ProgressDisplay::ProgressDisplay(Writer write, bool terminal, bool quiet)
    : _write(std::move(write)), _terminal(terminal), _quiet(quiet) {}

void ProgressDisplay::start(int position, int count, const QString& name) {
    if (_quiet) {
        return;
    }
    finish();
    _label = QStringLiteral("[%1/%2] ").arg(position).arg(count);
    if (!_terminal) {
        _write((_label + name).toUtf8() + '\n');
        return;
    }
    _name = name;
    _shown_percent = 0;
    _draw();
}

void ProgressDisplay::update(double percent) {
    if (_quiet || !_terminal || !_drawn) {
        return;
    }
    const int whole = std::clamp(static_cast<int>(percent), 0, 100);
    // A terminal resized meanwhile gets the line drawn anew for its width.
    if (whole == _shown_percent && (!_columns || _columns() == _drawn_columns)) {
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
    _drawn_columns = _columns ? _columns() : 0;
    _write(CLEAR_LINE + progress_line(_label, _name, _shown_percent, _drawn_columns).toUtf8());
    _drawn = true;
}

}  // namespace tondoreel
