/*
 * Builds a row's context menu from its permitted actions, taking each label from row_action_text()
 * and reporting the triggered action through one callback.
 */
#include "gui/row_menu.h"

namespace tondoreel {

QString row_action_text(RowAction action) {
    switch (action) {
        case RowAction::OPEN_PALETTE:
            return QStringLiteral("Open Palette");
        case RowAction::SHOW_IN_FOLDER:
            return QStringLiteral("Show in Folder");
        case RowAction::COPY_PATH:
            return QStringLiteral("Copy Palette Path");
        case RowAction::QUEUE_AGAIN:
            return QStringLiteral("Queue Again");
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new action lacks a text.
    return {};
}

QMenu* make_row_menu(QWidget* parent, const RowMenuChoices& choices,
                     const std::function<void(RowAction)>& chosen) {
    auto* menu = new QMenu(parent);
    const auto add = [&](RowAction action, bool enabled) {
        // The slot runs after this function has returned, so it holds copies of the callback and
        // the action; captured references would dangle.
        QAction* item =
            menu->addAction(row_action_text(action), [chosen, action] { chosen(action); });
        item->setEnabled(enabled);
        return item;
    };
    // Enter on a finished row opens its palette, as a double click does.
    menu->setDefaultAction(add(RowAction::OPEN_PALETTE, choices.has_palette));
    add(RowAction::SHOW_IN_FOLDER, choices.has_palette);
    add(RowAction::COPY_PATH, choices.has_palette);
    menu->addSeparator();
    add(RowAction::QUEUE_AGAIN, choices.can_queue_again);
    return menu;
}

}  // namespace tondoreel
