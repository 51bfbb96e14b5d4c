// The window without a mouse, and for screen readers: shortcuts, Return on a focused button,
// the Tab order, and a name and description for every control.
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>

#include "gui/about_box.h"
#include "gui/file_queue_widget.h"
#include "gui/main_window.h"

namespace tondoreel {

namespace {

// Return or Enter on a focused push button presses it, as Space does. Qt does that only in
// dialogs (a button's auto-default), and this window is none.
class ReturnPressesButton : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool plain =
            key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier;
        if (!plain || (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)) {
            return false;
        }
        auto* button = qobject_cast<QPushButton*>(watched);
        if (button == nullptr || !button->isEnabled() || !button->isVisible()) {
            return false;
        }
        button->click();
        return true;
    }
};

void describe(QWidget* widget, const QString& name, const QString& description = {}) {
    widget->setAccessibleName(name);
    if (!description.isEmpty()) {
        widget->setAccessibleDescription(description);
    }
}

}  // namespace

void MainWindow::_setup_keyboard() {
    // Ctrl+O anywhere in the window, as in every program that opens files.
    auto* open = new QShortcut(QKeySequence::Open, this);
    open->setObjectName(QStringLiteral("open_shortcut"));
    connect(open, &QShortcut::activated, drop_zone, &DropZone::open_file_dialog);
    auto* about = new QShortcut(QKeySequence::HelpContents, this);
    about->setObjectName(QStringLiteral("about_shortcut"));
    connect(about, &QShortcut::activated, this, [this] { show_about_box(this); });

    auto* return_presses = new ReturnPressesButton(this);
    for (QPushButton* button : {remove_btn, clear_btn, generate_btn, cancel_btn, about_btn}) {
        button->installEventFilter(return_presses);
    }
    connect(file_queue, &FileQueueWidget::delete_pressed, this, &MainWindow::_delete_pressed);

    // The order in which the window is read: files in, the queue, its buttons, the settings,
    // then what starts and stops a run; the About button last.
    const QList<QWidget*> order = {
        drop_zone,     file_queue,   remove_btn,        clear_btn,  resolution_combo,
        profile_combo, output_combo, transparent_check, cpu_slider, crop_bars_check,
        generate_btn,  cancel_btn,   about_btn};
    for (qsizetype i = 1; i < order.size(); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
}

// Delete removes the selected rows exactly when Remove Selected could: never during a run.
void MainWindow::_delete_pressed() {
    if (remove_btn->isEnabled()) {
        _remove_selected();
    }
}

void MainWindow::_setup_accessibility() {
    // The visible captions name the controls beside them; the names drop the colon, and the
    // emoji that a screen reader would spell out.
    describe(resolution_combo, QStringLiteral("Resolution"),
             QStringLiteral("Side of each palette image in pixels"));
    describe(profile_combo, QStringLiteral("Color profile"),
             QStringLiteral("How each wedge's frames become one colour"));
    describe(output_combo, QStringLiteral("Output location"),
             QStringLiteral("Where the palettes are saved"));
    describe(transparent_check, QStringLiteral("Transparent background"),
             QStringLiteral("Background of the palette images: transparent instead of black"));
    describe(cpu_slider, QStringLiteral("CPU usage"),
             QStringLiteral("Lower = slower but less system impact"));
    describe(crop_bars_check, QStringLiteral("Ignore black bars"), crop_bars_check->toolTip());
    describe(remove_btn, QStringLiteral("Remove selected"),
             QStringLiteral("Removes the selected rows from the queue (Delete)"));
    describe(clear_btn, QStringLiteral("Clear all"),
             QStringLiteral("Removes every row from the queue"));
    describe(generate_btn, QStringLiteral("Generate palettes"),
             QStringLiteral("Makes the palettes of the waiting videos"));
    describe(cancel_btn, QStringLiteral("Cancel"),
             QStringLiteral("Stops the run after the file in progress"));
    describe(about_btn, QStringLiteral("About Tondoreel Pro"),
             QStringLiteral("Version and libraries (F1)"));
    describe(progress_bar, QStringLiteral("Files processed"));
    describe(status_label, QStringLiteral("Status"));
    describe(profile_desc, QStringLiteral("Profile description"));
    describe(cpu_value_label, QStringLiteral("CPU usage limit"));
    describe(held_label, QStringLiteral("Files handed over"));
}

}  // namespace tondoreel
