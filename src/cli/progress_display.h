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

    ProgressDisplay(Writer write, bool terminal, bool quiet);

    void start(int position, int count, const QString& name);
    void update(double percent);
    // Clears the bar so that other lines can follow; safe to call at any time.
    void finish();

private:
    void _draw();

    Writer _write;
    bool _terminal;
    bool _quiet;
    QByteArray _label;
    int _shown_percent = -1;
    bool _drawn = false;
};

}  // namespace tondoreel
