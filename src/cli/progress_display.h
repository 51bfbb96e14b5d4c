#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace tondoreel {

// Shows which file is being worked on. On a terminal: one bar per file, redrawn in place and
// cleared when the file ends. Elsewhere (a pipe, a log file): one plain line per file.
class ProgressDisplay {
public:
    using Writer = std::function<void(const QByteArray&)>;
    // The terminal's width in columns now; 0 when unknown.
    using Columns = std::function<int()>;

    ProgressDisplay(Writer write, bool terminal, bool quiet);

    // Keeps the line within the terminal's width from now on (see progress_line).
    void set_columns(Columns columns) { _columns = std::move(columns); }

    void start(int position, int count, const QString& name);
    void update(double percent);
    // Clears the bar so that other lines can follow; safe to call at any time.
    void finish();

private:
    void _draw();

    Writer _write;
    bool _terminal;
    bool _quiet;
    Columns _columns;
    QString _label;
    QString _name;
    int _shown_percent = -1;
    int _drawn_columns = 0;
    bool _drawn = false;
};

// The columns a text takes on a terminal: two for wide (East Asian) characters and most emoji,
// none for combining marks, one for the rest.
int terminal_columns(const QString& text);

// The bar line "[2/3] NAME [#####-----]  50%" in at most `columns - 1` columns (the last
// column is left free: a terminal that wraps there would leave the line behind at each
// redraw): the name is cut first (from its start, where the folders are), then the bar, then
// the bar goes; 0 columns means no limit. `name` is the file's whole name as shown.
QString progress_line(const QString& label, const QString& name, int percent, int columns);

}  // namespace tondoreel
