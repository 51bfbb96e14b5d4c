#include "gui/file_queue_widget.h"

#include <QApplication>
#include <QDrag>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>

#include "batch/name_text.h"
#include "gui/palette_disc.h"
#include "gui/palette_drag.h"
#include "gui/palette_preview.h"
#include "gui/styles.h"

Q_DECLARE_METATYPE(tondoreel::WedgeColors)

namespace tondoreel {

namespace {

// Where a row keeps the path of the palette its disc shows, the disc's colours and the name
// of the profile that made them (for the large view).
constexpr int PALETTE_PATH_ROLE = Qt::UserRole;
constexpr int PALETTE_COLORS_ROLE = Qt::UserRole + 1;
constexpr int PALETTE_PROFILE_ROLE = Qt::UserRole + 2;

// The mark of a palette made from fewer frames than planned, beside its disc.
const QString WARNING_MARK = QStringLiteral("\u26A0\uFE0F");

bool shows_warning_mark(const QModelIndex& index) {
    return !index.data(PALETTE_PATH_ROLE).toString().isEmpty() &&
           !index.data(Qt::ToolTipRole).toString().isEmpty();
}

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

protected:
    // A palette made from fewer frames than planned shows the warning mark right after its
    // disc: the row's decoration becomes the disc and the mark side by side, and its text moves
    // over by the mark's width. The row's text itself stays as it is.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!shows_warning_mark(index) || option->icon.isNull()) {
            return;
        }
        const QSize disc = option->decorationSize;
        const QWidget* widget = option->widget;
        const qreal ratio = widget != nullptr ? widget->devicePixelRatioF() : 1.0;
        const QSize both(disc.width() * 2 + disc.width() / 4, disc.height());
        QPixmap marked(both * ratio);
        marked.setDevicePixelRatio(ratio);
        marked.fill(Qt::transparent);
        QPainter painter(&marked);
        painter.drawPixmap(0, 0, option->icon.pixmap(disc, ratio));
        // The colour emoji where there is one: a yellow sign reads as a warning at a glance.
        QFont font = option->font;
        font.setFamilies({QStringLiteral("Noto Color Emoji"), option->font.family()});
        font.setPixelSize(std::max(1, disc.height() * 3 / 4));
        painter.setFont(font);
        painter.drawText(QRect(both.width() - disc.width(), 0, disc.width(), disc.height()),
                         Qt::AlignCenter, WARNING_MARK);
        painter.end();
        option->icon = QIcon(marked);
        option->decorationSize = both;
    }
};

QString state_words(const VideoFile& video_file) {
    switch (video_file.status) {
        case FileStatus::PENDING:
            return QStringLiteral("waiting");
        case FileStatus::PROCESSING:
            return QStringLiteral("processing, %1 percent").arg(whole_percent(video_file.progress));
        case FileStatus::COMPLETE:
            return QStringLiteral("palette made");
        case FileStatus::ERROR:
            return QStringLiteral("failed: ") + QString::fromStdString(video_file.error_message);
        case FileStatus::CANCELLED:
            return QStringLiteral("cancelled");
    }
    return {};
}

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
    // Reached only by a value outside the cases above. With no `default` in the switch, compilers
    // can warn when a new status lacks its icon.
    return QStringLiteral("\u2753");
}

long long whole_percent(double progress) {
    // nearbyint follows the current rounding mode, which is round-half-to-even by default.
    return static_cast<long long>(std::nearbyint(progress));
}

QString row_text(const VideoFile& video_file) {
    QString head = status_icon(video_file.status) + u' ' + display_file_name(video_file.path);
    // A file at 12.5 while processing ends in " (12%)"; the other statuses ignore the progress
    // value, and an error message is shown only under ERROR.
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

QString row_accessible_text(const VideoFile& video_file) {
    return display_file_name(video_file.path) + QStringLiteral(", ") + state_words(video_file);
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
    setAccessibleName(QStringLiteral("File queue"));
    setAccessibleDescription(QStringLiteral(
        "The videos to process, one row each. Enter opens a finished row's palette, the menu "
        "key or Shift+F10 offers more, Delete removes the selected rows."));
}

void FileQueueWidget::append_row(const VideoFile& video_file) {
    auto* row = new QListWidgetItem(row_text(video_file));
    row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    addItem(row);
    _update_accessible_texts(count() - 1, &video_file);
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
        row->setData(PALETTE_COLORS_ROLE, QVariant());
        row->setData(PALETTE_PROFILE_ROLE, QVariant());
        if (index == _preview_row) {
            hide_palette_preview();
        }
    }
    _update_accessible_texts(index, &video_file);
}

void FileQueueWidget::show_palette(int index, const WedgeColors& colors,
                                   const QString& palette_path, const QString& profile) {
    if (index < 0 || index >= count() || colors.empty()) {
        return;
    }
    QListWidgetItem* row = item(index);
    row->setIcon(palette_disc_icon(colors, disc_side(), devicePixelRatioF()));
    row->setData(PALETTE_PATH_ROLE, palette_path);
    row->setData(PALETTE_COLORS_ROLE, QVariant::fromValue(colors));
    row->setData(PALETTE_PROFILE_ROLE, profile);
    _update_accessible_texts(index);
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
    _update_accessible_texts(index);
}

bool FileQueueWidget::has_warning_mark(int index) const {
    return index >= 0 && index < count() && shows_warning_mark(indexFromItem(item(index)));
}

// The name and state of a row (when the entry is at hand), and what else there is to know of
// it: its palette file, and its warning or what the system said of its failure.
void FileQueueWidget::_update_accessible_texts(int index, const VideoFile* video_file) {
    QListWidgetItem* row = item(index);
    if (video_file != nullptr) {
        row->setData(Qt::AccessibleTextRole, row_accessible_text(*video_file));
    }
    QStringList description;
    const QString palette = row->data(PALETTE_PATH_ROLE).toString();
    if (!palette.isEmpty()) {
        description << QStringLiteral("Palette: ") + palette;
    }
    if (!row->toolTip().isEmpty()) {
        description << (palette.isEmpty() ? QString() : QStringLiteral("Warning: ")) +
                           row->toolTip();
    }
    row->setData(Qt::AccessibleDescriptionRole, description.join(QStringLiteral(". ")));
}

bool FileQueueWidget::show_palette_preview(int index, const QPoint& global_position) {
    if (index < 0 || index >= count()) {
        return false;
    }
    const QListWidgetItem* row = item(index);
    const QString path = row->data(PALETTE_PATH_ROLE).toString();
    const auto colors = row->data(PALETTE_COLORS_ROLE).value<WedgeColors>();
    if (path.isEmpty() || colors.empty()) {
        return false;
    }
    if (_preview.isNull()) {
        _preview = new PalettePreview(this);
    }
    _preview->show_palette(
        colors,
        palette_preview_text(path, row->data(PALETTE_PROFILE_ROLE).toString(), row->toolTip()),
        global_position);
    _preview_row = index;
    return true;
}

void FileQueueWidget::hide_palette_preview() {
    if (!_preview.isNull()) {
        _preview->hide();
    }
    _preview_row = -1;
}

QMimeData* FileQueueWidget::palette_drag_data(int index) const {
    const QString path = palette_path(index);
    return path.isEmpty() ? nullptr : new PaletteMimeData(path);
}

bool FileQueueWidget::viewportEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::ToolTip: {
            // A finished row shows its palette, its warning included; other rows keep their
            // plain tooltips (why a file failed).
            const auto* help = static_cast<QHelpEvent*>(event);
            const QListWidgetItem* row = itemAt(help->pos());
            if (row != nullptr && show_palette_preview(this->row(row), help->globalPos())) {
                return true;
            }
            hide_palette_preview();
            break;
        }
        case QEvent::MouseMove:
        case QEvent::HoverMove: {
            // Off the row shown: the view goes, and the next row's comes after the usual delay.
            const auto* move = static_cast<QSinglePointEvent*>(event);
            const QListWidgetItem* row = itemAt(move->position().toPoint());
            if (row == nullptr || this->row(row) != _preview_row) {
                hide_palette_preview();
            }
            break;
        }
        case QEvent::Leave:
        case QEvent::HoverLeave:
        case QEvent::Wheel:
        case QEvent::MouseButtonPress:
        case QEvent::Hide:
            hide_palette_preview();
            break;
        default:
            break;
    }
    return QListWidget::viewportEvent(event);
}

void FileQueueWidget::keyPressEvent(QKeyEvent* event) {
    const bool menu_key = event->key() == Qt::Key_Menu && event->modifiers() == Qt::NoModifier;
    const bool shift_f10 = event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier;
    if (menu_key || shift_f10) {
        // The menu of the current row, opened where the row is, as a right click on it would.
        if (QListWidgetItem* row = currentItem(); row != nullptr) {
            scrollToItem(row);
            emit customContextMenuRequested(visualItemRect(row).center());
        }
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        emit delete_pressed();
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void FileQueueWidget::mousePressEvent(QMouseEvent* event) {
    _press_row = -1;
    if (event->button() == Qt::LeftButton) {
        const QListWidgetItem* row = itemAt(event->position().toPoint());
        if (row != nullptr && !palette_path(this->row(row)).isEmpty()) {
            _press_row = this->row(row);
            _press_position = event->position().toPoint();
        }
    }
    QListWidget::mousePressEvent(event);
}

void FileQueueWidget::mouseMoveEvent(QMouseEvent* event) {
    if (_press_row >= 0 && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - _press_position).manhattanLength() >=
            QApplication::startDragDistance()) {
        const int row = _press_row;
        _press_row = -1;
        _start_palette_drag(row);
        return;
    }
    QListWidget::mouseMoveEvent(event);
}

void FileQueueWidget::mouseReleaseEvent(QMouseEvent* event) {
    _press_row = -1;
    QListWidget::mouseReleaseEvent(event);
}

// The queue's own order never changes by dragging: what leaves is a copy of the palette file,
// never a move (a file manager would otherwise take the file away from beside its video).
void FileQueueWidget::_start_palette_drag(int index) {
    QMimeData* data = palette_drag_data(index);
    if (data == nullptr) {
        return;
    }
    hide_palette_preview();
    QPointer<QDrag> drag = new QDrag(this);
    drag->setMimeData(data);
    const auto colors = item(index)->data(PALETTE_COLORS_ROLE).value<WedgeColors>();
    if (!colors.empty()) {
        const qreal ratio = devicePixelRatioF();
        constexpr int DRAG_SIDE = 64;
        QPixmap disc =
            QPixmap::fromImage(palette_disc_image(colors, static_cast<int>(DRAG_SIDE * ratio)));
        disc.setDevicePixelRatio(ratio);
        drag->setPixmap(disc);
        drag->setHotSpot(QPoint(DRAG_SIDE / 2, DRAG_SIDE / 2));
    }
    emit palette_drag_started(index);
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    if (!drag.isNull()) {
        drag->deleteLater();
    }
}

}  // namespace tondoreel
