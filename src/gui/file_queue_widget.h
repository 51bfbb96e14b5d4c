#pragma once

#include <QListWidget>
#include <QString>

#include "batch/run_plan.h"
#include "batch/video_file.h"

namespace tondoreel {

// The icon that stands for a queue entry's state in its row.
QString status_icon(FileStatus status);

// A whole percentage, an exact half going to the even neighbour: 12.5 gives 12, 13.5 gives 14.
long long whole_percent(double progress);

// The row of one entry: icon and file name, plus the percentage while it is processed or the
// error message after a failure.
QString row_text(const VideoFile& video_file);

// The queue list: one plain-text row per queue entry, in queue order. The rows are texts only;
// the entries themselves belong to the window.
class FileQueueWidget : public QListWidget {
    Q_OBJECT

public:
    explicit FileQueueWidget(QWidget* parent = nullptr);

    // Appends the row of a new entry: a plain text that cannot be edited or dragged.
    void append_row(const VideoFile& video_file);

    // Rewrites row `index` from the entry; a row number the list does not have is ignored.
    // A row that no longer shows a finished entry loses its palette (below).
    void update_item(int index, const VideoFile& video_file);

    // Row `index` of a finished entry shows its palette: a small disc of its colours in front
    // of its text, and the palette file's path for opening it. Ignored for a row the list
    // does not have.
    void show_palette(int index, const WedgeColors& colors, const QString& palette_path);
    // The palette file row `index` shows; empty when it shows none.
    QString palette_path(int index) const;
    // The side of a row's disc, in device-independent pixels: a little more than a text
    // line's height. Every row is as tall as a row with a disc, with or without one.
    int disc_side() const;

    // What a person should know about row `index` beyond its text, shown when the pointer
    // rests on it; an empty text removes it. A row number the list does not have is ignored.
    void set_row_warning(int index, const QString& warning);
};

}  // namespace tondoreel
