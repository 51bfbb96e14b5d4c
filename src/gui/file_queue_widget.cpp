#include "gui/file_queue_widget.h"

#include <QApplication>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>

#include "batch/name_text.h"
#include "gui/palette_disc.h"
#include "gui/styles.h"

namespace tondoreel {

namespace {

// Where a row keeps the path of the palette its disc shows.
constexpr int PALETTE_PATH_ROLE = Qt::UserRole;

// Every row as tall as one with a disc, so that the rows stay even and nothing below a row
// moves when its entry finishes and the disc appears.
class EvenRowsDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QSize own = QStyledItemDelegate::sizeHint(option, index);
        QStyleOptionViewItem with_disc = option;
        initStyleOption(&with_disc, index);
        with_disc.features |= QStyleOptionViewItem::HasDecoration;
        const QWidget* widget = option.widget;
        const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
        const QSize disc_row =
            style->sizeFromContents(QStyle::CT_ItemViewItem, &with_disc, QSize(), widget);
        return {own.width(), std::max(own.height(), disc_row.height())};
    }
};

}  // namespace

QString status_icon(FileStatus status) {
    switch (status) {
        case FileStatus::PENDING:
            return QStringLiteral("\u23F3");
        case FileStatus::PROCESSING:
            return QStringLiteral("\U0001F504");
        case FileStatus::COMPLETE:
            return QStringLiteral("\u2705");
        case FileStatus::ERROR:
            return QStringLiteral("\u274C");
        case FileStatus::CANCELLED:
            return QStringLiteral("\u23F9\uFE0F");
    }
    return QStringLiteral("\u2753");
}

long long whole_percent(double progress) {
    // nearbyint follows the current rounding mode, which is round-half-to-even by default.
    return static_cast<long long>(std::nearbyint(progress));
}

QString row_text(const VideoFile& video_file) {
    QString head = status_icon(video_file.status) + u' ' + display_file_name(video_file.path);
    switch (video_file.status) {
        case FileStatus::PROCESSING:
            return head + QStringLiteral(" (") +
                   QString::number(whole_percent(video_file.progress)) + QStringLiteral("%)");
        case FileStatus::ERROR:
            return head + QStringLiteral(" - ") + QString::fromStdString(video_file.error_message);
        default:
            return head;
    }
}

FileQueueWidget::FileQueueWidget(QWidget* parent) : QListWidget(parent) {
    setMinimumHeight(120);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setAcceptDrops(false);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setStyleSheet(QString::fromLatin1(styles::FILE_QUEUE));
    setIconSize(QSize(disc_side(), disc_side()));
    setItemDelegate(new EvenRowsDelegate(this));
    // The window offers what can be done with a row (open its palette, queue it again).
    setContextMenuPolicy(Qt::CustomContextMenu);
}

void FileQueueWidget::append_row(const VideoFile& video_file) {
    auto* row = new QListWidgetItem(row_text(video_file));
    row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    addItem(row);
}

void FileQueueWidget::update_item(int index, const VideoFile& video_file) {
    if (index < 0 || index >= count()) {
        return;
    }
    QListWidgetItem* row = item(index);
    row->setText(row_text(video_file));
    if (video_file.status != FileStatus::COMPLETE) {
        row->setData(Qt::DecorationRole, QVariant());
        row->setData(PALETTE_PATH_ROLE, QVariant());
    }
}

void FileQueueWidget::show_palette(int index, const WedgeColors& colors,
                                   const QString& palette_path) {
    if (index < 0 || index >= count() || colors.empty()) {
        return;
    }
    QListWidgetItem* row = item(index);
    row->setIcon(palette_disc_icon(colors, disc_side(), devicePixelRatioF()));
    row->setData(PALETTE_PATH_ROLE, palette_path);
}

QString FileQueueWidget::palette_path(int index) const {
    if (index < 0 || index >= count()) {
        return {};
    }
    return item(index)->data(PALETTE_PATH_ROLE).toString();
}

int FileQueueWidget::disc_side() const {
    return fontMetrics().height() + 4;
}

void FileQueueWidget::set_row_warning(int index, const QString& warning) {
    if (index < 0 || index >= count()) {
        return;
    }
    item(index)->setToolTip(warning);
}

}  // namespace tondoreel
