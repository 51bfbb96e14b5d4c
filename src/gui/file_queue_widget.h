#pragma once

#include <QListWidget>
#include <QPoint>
#include <QPointer>
#include <QString>

#include "batch/run_plan.h"
#include "batch/video_file.h"
#include "gui/palette_preview.h"

namespace tondoreel {

// The icon that stands for a queue entry's state in its row.
QString status_icon(FileStatus status);

// A whole percentage, an exact half going to the even neighbour: 12.5 gives 12, 13.5 gives 14.
long long whole_percent(double progress);

// The row of one entry: icon and file name, plus the percentage while it is processed or the
// error message after a failure.
QString row_text(const VideoFile& video_file);

// What a screen reader says of an entry's row: its file name and state in words, without the
// emoji that stands for the state on screen.
QString row_accessible_text(const VideoFile& video_file);

// The queue list: one plain-text row per queue entry, in queue order. The rows are texts only;
// the entries themselves belong to the window. A finished row shows its palette large while
// the pointer rests on it, and can be dragged out as the palette file.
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
    // `profile` names the profile that made it, for the large view on hovering the row.
    void show_palette(int index, const WedgeColors& colors, const QString& palette_path,
                      const QString& profile = {});
    // The palette file row `index` shows; empty when it shows none.
    QString palette_path(int index) const;
    // The side of a row's disc, in device-independent pixels: a little more than a text
    // line's height. Every row is as tall as a row with a disc, with or without one.
    int disc_side() const;

    // What a person should know about row `index` beyond its text, shown when the pointer
    // rests on it; an empty text removes it. A row number the list does not have is ignored.
    // A row with a palette and a warning (fewer frames read than planned) also carries a
    // warning mark beside its disc, so that it shows without hovering the row.
    void set_row_warning(int index, const QString& warning);
    // Whether row `index` shows that mark.
    bool has_warning_mark(int index) const;

    // The large view of a finished row's palette while the pointer rests on it; none until the
    // first one was shown.
    PalettePreview* palette_preview() const { return _preview; }
    // Shows the large view of row `index` beside `global_position`; false for a row without a
    // palette.
    bool show_palette_preview(int index, const QPoint& global_position);
    void hide_palette_preview();

    // What a drag of row `index` carries: the palette file (see palette_drag.h); none for a row
    // without a palette. The caller owns it.
    QMimeData* palette_drag_data(int index) const;

signals:
    // Delete on the list: the window removes the selected rows when Remove Selected could.
    void delete_pressed();
    // A finished row is being dragged out (its palette file).
    void palette_drag_started(int index);

protected:
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void _update_accessible_texts(int index, const VideoFile* video_file = nullptr);
    void _start_palette_drag(int index);

    QPointer<PalettePreview> _preview;
    int _preview_row = -1;
    // Where a left press on a finished row began; a drag starts once the pointer has moved far
    // enough from it.
    int _press_row = -1;
    QPoint _press_position;
};

}  // namespace tondoreel
