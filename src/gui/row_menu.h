#pragma once

#include <QMenu>
#include <QString>
#include <functional>

namespace tondoreel {

// What can be done with a row of the queue from its context menu.
enum class RowAction { OPEN_PALETTE, SHOW_IN_FOLDER, COPY_PATH, QUEUE_AGAIN };

// The menu's text for each action.
QString row_action_text(RowAction action);

// What the row under the pointer allows.
struct RowMenuChoices {
    bool has_palette = false;  // open, show and copy need a palette file
    bool can_queue_again = false;
};

// The context menu of a row: every action, those the row does not allow disabled, each
// calling `chosen` when triggered. The menu belongs to `parent`.
QMenu* make_row_menu(QWidget* parent, const RowMenuChoices& choices,
                     const std::function<void(RowAction)>& chosen);

}  // namespace tondoreel
