// The live behaviour of the settings controls, and how a run reads them.
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QSlider>

#include "batch/name_text.h"
#include "core/video/cpu_limit.h"
#include "gui/main_window.h"

namespace tondoreel {

namespace {
constexpr int CUSTOM_FOLDER_ITEM = 1;
}  // namespace

void MainWindow::_update_profile_description() {
    const ProfileType type = profile_type_from_name(profile_combo->currentText().toStdString());
    profile_desc->setText(QStringLiteral("\u2139\uFE0F ") +
                          QString::fromStdString(get_profile_description(type)));
}

void MainWindow::_cpu_slider_changed(int value) {
    cpu_value_label->setText(QString::number(value) + u'%');
}

void MainWindow::_output_changed(int index) {
    if (index != CUSTOM_FOLDER_ITEM) {
        return;  // a folder chosen earlier stays remembered, unused
    }
    const QString folder =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Select Output Folder"));
    if (!folder.isEmpty()) {
        custom_output_path = display_path(folder);
        output_combo->setItemText(CUSTOM_FOLDER_ITEM, QStringLiteral("\U0001F4C1 ") +
                                                          display_file_name(*custom_output_path));
        return;
    }
    // Cancelled: back to "Same as source" (which re-enters here and does nothing), and the
    // remembered folder goes, so item 1 is never current without a folder.
    output_combo->setCurrentIndex(0);
    custom_output_path.reset();
}

int MainWindow::_get_resolution() const {
    const QString text = resolution_combo->currentText();
    qsizetype end = 0;
    while (end < text.size() && !text.at(end).isSpace()) {
        ++end;
    }
    return text.left(end).toInt();
}

ProfileType MainWindow::_get_profile_type() const {
    return profile_type_from_name(profile_combo->currentText().toStdString());
}

double MainWindow::_get_cpu_limit() const {
    return cpu_limit_of_percent(cpu_slider->value());
}

std::optional<std::filesystem::path> MainWindow::_get_output_folder() const {
    if (output_combo->currentIndex() == CUSTOM_FOLDER_ITEM) {
        return custom_output_path;
    }
    return std::nullopt;
}

}  // namespace tondoreel
