/*
 * Builds the application's main window: its widgets, their layout and the connections between
 * them. The constructor works in stages, and the order counts, because the connections dereference
 * controls that the building stage creates. Each builder makes its controls without a parent,
 * stores those needed later in the window's public members and returns a layout or group box.
 * These are stacked from top to bottom in one scrolling panel, which becomes the central widget
 * and so brings everything under the window's ownership. At the end of its life the window first
 * stops and waits for its workers.
 */
#include "gui/main_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

#include "batch/processing_worker.h"
#include "core/render/palette_renderer.h"
#include "core/video/cpu_limit.h"
#include "gui/about_box.h"
#include "gui/combo_box_accessible.h"
#include "gui/file_queue_widget.h"
#include "gui/fitting_panel.h"
#include "gui/styles.h"
#include "tondoreel_version.h"

namespace tondoreel {

namespace {

// The label has no parent yet; it gets one when the layout holding it is installed on a widget.
// The object name lets findChild reach labels that no member points to, such as "title" or
// "cpu_hint".
QLabel* styled_label(const QString& name, const QString& text, const char* style) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setStyleSheet(QString::fromLatin1(style));
    return label;
}

QPushButton* push_button(const QString& name, const QString& text) {
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    return button;
}

// The start item is chosen before _connect_signals runs, so choosing it calls none of the window's
// slots.
QComboBox* combo_box(const QString& name, const QStringList& items, int current) {
    auto* combo = new LabelledComboBox;  // named for screen readers
    combo->setObjectName(name);
    combo->addItems(items);
    combo->setCurrentIndex(current);
    return combo;
}

QHBoxLayout* row_layout(const QString& name) {
    auto* row = new QHBoxLayout;
    row->setObjectName(name);
    return row;
}

// A settings column: its caption above its control.
QVBoxLayout* captioned(const QString& caption, QWidget* control) {
    auto* column = new QVBoxLayout;
    auto* label = new QLabel(caption);
    label->setBuddy(control);  // a screen reader's "labelled by"
    column->addWidget(label);
    column->addWidget(control);
    return column;
}

// The palette sides the resolution list offers, smallest first, with the run's default as the
// item chosen at the start; each item reads "2000 × 2000", and _get_resolution reads the side
// back from that text. A default that no longer falls between the other two stops the build
// here rather than offering a side twice.
constexpr int DEFAULT_SIDE_ITEM = 1;
// The order here is the order of the items in the list, so DEFAULT_SIDE_ITEM must remain the
// position of DEFAULT_RESOLUTION.
constexpr int OFFERED_SIDES[] = {2000, DEFAULT_RESOLUTION, 8000};
static_assert(OFFERED_SIDES[0] < OFFERED_SIDES[DEFAULT_SIDE_ITEM] &&
              OFFERED_SIDES[DEFAULT_SIDE_ITEM] < OFFERED_SIDES[2]);

// The profile table's names in its order, one item each.
QStringList profile_names() {
    // The names come as one text with a line break between them. A name that itself held a line
    // break would become two items and shift the index of each one after it.
    return QString::fromStdString(joined_profile_names("\n")).split(u'\n');
}

}  // namespace

// _setup_ui has to come first, since the control pointers are null until then. Values set while
// building reach no slot, because the signals are connected only afterwards; a builder that needs
// a slot's effect at the start calls it directly.
MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    _setup_ui();
    _connect_signals();
    _setup_keyboard();
    _setup_accessibility();
}

MainWindow::~MainWindow() {
    // No worker may be destroyed while its thread lives: neither the one of a run still going
    // nor a released one whose thread is just ending.
    for (auto* child : findChildren<ProcessingWorker*>()) {
        // cancel() comes before wait(), which blocks the main thread until the worker has ended.
        // This runs ahead of QObject's own deletion of children, and findChildren sees only
        // workers that have the window among their ancestors.
        child->cancel();
        child->wait();
    }
}

void MainWindow::_setup_ui() {
    setWindowTitle(QStringLiteral("Tondoreel Pro"));
    setMinimumSize(750, 700);
    resize(850, 750);

    // Scrolls its contents where the screen is too small for them (fitting_panel.h).
    auto* central = new FittingPanel;
    central->setObjectName("central");
    auto* main_layout = new FittingLayout(central);
    main_layout->setObjectName("main_layout");
    // The panel draws its scroll bars over its own edge, so these margins are also the bars' room.
    // With only the height overflowing, a vertical bar up to 20 pixels wide covers none of the
    // controls.
    main_layout->setContentsMargins(20, 20, 20, 20);
    main_layout->setSpacing(12);

    drop_zone = new DropZone;
    drop_zone->setObjectName("drop_zone");
    file_queue = new FileQueueWidget;
    file_queue->setObjectName("file_queue");

    main_layout->addLayout(_build_title_layout());
    main_layout->addWidget(drop_zone);
    main_layout->addWidget(styled_label("queue_label", "File Queue:", styles::QUEUE_LABEL));
    main_layout->addWidget(file_queue, 1);  // the queue alone takes the height the window gains
    main_layout->addLayout(_build_queue_controls());
    main_layout->addWidget(_build_settings_group());
    main_layout->addWidget(_build_progress_group());
    main_layout->addLayout(_build_button_layout());

    // The window owns the panel from here on, and with it the widgets and layouts placed in it
    // above.
    setCentralWidget(central);
}

QHBoxLayout* MainWindow::_build_title_layout() {
    auto* title_layout = row_layout("title_layout");
    title_layout->addWidget(
        styled_label("title", QStringLiteral("\U0001F3A8 Tondoreel Pro"), styles::TITLE));
    title_layout->addStretch();
    title_layout->addWidget(styled_label("version_label", VERSION_LABEL, styles::VERSION_LABEL));
    about_btn = push_button("about_btn", QStringLiteral("About"));
    about_btn->setFlat(true);
    about_btn->setStyleSheet(QString::fromLatin1(styles::ABOUT_BUTTON));
    about_btn->setToolTip(QStringLiteral("Version and libraries (F1)"));
    title_layout->addWidget(about_btn);
    return title_layout;
}

QHBoxLayout* MainWindow::_build_queue_controls() {
    remove_btn = push_button("remove_btn", "Remove Selected");
    // Both buttons start disabled because the queue starts empty.
    remove_btn->setEnabled(false);
    clear_btn = push_button("clear_btn", "Clear All");
    clear_btn->setEnabled(false);

    held_label = styled_label("held_label", QString(), styles::HELD_FILES);
    // Hidden explicitly, so that showing the window does not show the label along with its
    // siblings.
    held_label->setVisible(false);

    auto* queue_controls = row_layout("queue_controls");
    queue_controls->addWidget(remove_btn);
    queue_controls->addWidget(clear_btn);
    queue_controls->addWidget(held_label);
    queue_controls->addStretch();
    return queue_controls;
}

QGroupBox* MainWindow::_build_settings_group() {
    auto* settings_group = new QGroupBox(QStringLiteral("Settings"));
    settings_group->setObjectName("settings_group");
    auto* settings_layout = new QVBoxLayout(settings_group);
    settings_layout->setObjectName("settings_layout");

    settings_layout->addLayout(_build_settings_row1());

    profile_desc = styled_label("profile_desc", QString(), styles::PROFILE_DESCRIPTION);
    profile_desc->setWordWrap(false);
    // Called by hand for the profile chosen at the start, as the combo's signal is not connected
    // yet. It has to follow both _build_settings_row1, which creates profile_combo, and the
    // creation of profile_desc.
    _update_profile_description();
    settings_layout->addLayout(_description_and_shape_row());

    settings_layout->addLayout(_build_settings_row2());
    return settings_group;
}

QHBoxLayout* MainWindow::_build_settings_row1() {
    QStringList sides;
    for (const int side : OFFERED_SIDES) {
        // arg() replaces both markers with the same number: 2000 gives "2000 × 2000".
        sides << QStringLiteral("%1 \u00D7 %1").arg(side);
    }
    resolution_combo = combo_box("resolution_combo", sides, DEFAULT_SIDE_ITEM);
    profile_combo = combo_box("profile_combo", profile_names(), 0);
    // Selects the item whose text matches exactly. If none did, the list would stay on its first
    // item, without an error.
    profile_combo->setCurrentText(QString::fromUtf8(display_name(DEFAULT_PROFILE)));
    profile_combo->setMinimumWidth(120);
    // _output_changed receives the item's index, 0 for the source's folder and 1 for a custom one,
    // so reordering the texts changes what that index means.
    output_combo = combo_box("output_combo", {"Same as source", "Custom folder..."}, 0);
    transparent_check = new QCheckBox(QStringLiteral("Transparent"));
    transparent_check->setObjectName("transparent_check");
    transparent_check->setChecked(false);

    auto* row1 = row_layout("row1");
    row1->setSpacing(20);
    row1->addLayout(captioned("Resolution:", resolution_combo));
    row1->addLayout(captioned("Color Profile:", profile_combo));
    row1->addLayout(captioned("Output Location:", output_combo));
    row1->addLayout(captioned("Background:", transparent_check));
    row1->addStretch();
    return row1;
}

QHBoxLayout* MainWindow::_build_settings_row2() {
    cpu_slider = new QSlider(Qt::Horizontal);
    cpu_slider->setObjectName("cpu_slider");
    // The range is set before the value, because a slider cuts a value to its current range. A
    // fresh slider runs from 0 to 99, so a value of 100 set first would stay at 99 even after the
    // maximum was raised.
    cpu_slider->setMinimum(MIN_CPU_PERCENT);
    cpu_slider->setMaximum(MAX_CPU_PERCENT);
    cpu_slider->setValue(DEFAULT_CPU_PERCENT);
    cpu_slider->setTickPosition(QSlider::TicksBelow);
    cpu_slider->setTickInterval(25);
    cpu_slider->setMaximumWidth(200);

    cpu_value_label = new QLabel;
    cpu_value_label->setObjectName("cpu_value_label");
    cpu_value_label->setMinimumWidth(45);
    // Fills the label for the starting value, since the slider's signal is not connected yet; the
    // label must exist by now.
    _cpu_slider_changed(cpu_slider->value());

    auto* row2 = row_layout("row2");
    row2->addWidget(new QLabel(QStringLiteral("CPU Usage:")));
    row2->addWidget(cpu_slider);
    row2->addWidget(cpu_value_label);
    row2->addWidget(
        styled_label("cpu_hint", "(Lower = slower but less system impact)", styles::CPU_HINT));
    row2->addStretch();
    // At the row's end, under the settings above it: a row of its own below Transparent would
    // make the window's content taller than the window opens.
    crop_bars_check = new QCheckBox(QStringLiteral("Ignore black bars"));
    crop_bars_check->setObjectName("crop_bars_check");
    crop_bars_check->setToolTip(QStringLiteral(
        "Leave letterbox and pillarbox bars out of the colours, found in frames spread over "
        "each video"));
    crop_bars_check->setChecked(false);
    row2->addWidget(crop_bars_check);
    return row2;
}

QGroupBox* MainWindow::_build_progress_group() {
    auto* progress_group = new QGroupBox(QStringLiteral("Progress"));
    progress_group->setObjectName("progress_group");
    auto* progress_layout = new QVBoxLayout(progress_group);

    status_label = styled_label("status_label", "Ready", styles::STATUS_READY);
    progress_bar = new QProgressBar;
    progress_bar->setObjectName("progress_bar");
    progress_bar->setVisible(false);
    // The bar's line stays reserved while it is hidden, so that starting a run moves nothing.
    QSizePolicy bar_policy = progress_bar->sizePolicy();
    // sizePolicy() returned a copy, so this takes effect only once the copy is set back on the
    // bar.
    bar_policy.setRetainSizeWhenHidden(true);
    progress_bar->setSizePolicy(bar_policy);

    progress_layout->addWidget(status_label);
    progress_layout->addWidget(progress_bar);
    return progress_group;
}

QHBoxLayout* MainWindow::_build_button_layout() {
    cancel_btn = push_button("cancel_btn", "Cancel");
    cancel_btn->setStyleSheet(QString::fromLatin1(styles::CANCEL_BUTTON));
    // A hidden button takes no width, so the stretches on both sides keep whichever button is
    // shown in the centre.
    cancel_btn->setVisible(false);
    generate_btn = push_button("generate_btn", QStringLiteral("\U0001F3AC Generate Palettes"));
    generate_btn->setStyleSheet(QString::fromLatin1(styles::GENERATE_BUTTON));
    generate_btn->setEnabled(false);

    auto* button_layout = row_layout("button_layout");
    button_layout->addStretch();
    button_layout->addWidget(cancel_btn);
    button_layout->addWidget(generate_btn);
    button_layout->addStretch();
    // As tall as the taller of the two buttons, whichever is shown: Cancel in Generate's place
    // moves nothing above it.
    button_layout->addStrut(
        std::max(cancel_btn->sizeHint().height(), generate_btn->sizeHint().height()));
    return button_layout;
}

void MainWindow::_connect_signals() {
    connect(drop_zone, &DropZone::files_dropped, this, &MainWindow::_add_files);
    connect(remove_btn, &QPushButton::clicked, this, &MainWindow::_remove_selected);
    connect(clear_btn, &QPushButton::clicked, this, &MainWindow::_clear_queue);
    connect(generate_btn, &QPushButton::clicked, this, &MainWindow::_start_processing);
    connect(cancel_btn, &QPushButton::clicked, this, &MainWindow::_cancel_processing);
    // This signal also fires when code changes the index, but not when the item already chosen is
    // picked again.
    connect(output_combo, &QComboBox::currentIndexChanged, this, &MainWindow::_output_changed);
    connect(file_queue, &QListWidget::itemSelectionChanged, this, &MainWindow::_selection_changed);
    connect(profile_combo, &QComboBox::currentIndexChanged, this,
            &MainWindow::_update_profile_description);
    connect(cpu_slider, &QSlider::valueChanged, this, &MainWindow::_cpu_slider_changed);
    // Passing the window as context ends the connection when the window is destroyed, so the
    // lambda cannot run with a dangling pointer.
    connect(about_btn, &QPushButton::clicked, this, [this] { show_about_box(this); });
    _connect_row_signals();
}

}  // namespace tondoreel
