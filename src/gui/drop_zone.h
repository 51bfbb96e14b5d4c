#pragma once

#include <QFrame>
#include <QStringList>
#include <QUrl>

class QLabel;

// The framed area that takes video files, dragged onto it or picked in the open dialog a
// left click brings up, and hands their paths on through `files_dropped`. It takes the
// keyboard's focus in the Tab order and opens the dialog on Enter or Space.
//
// The class sits outside the tondoreel namespace on purpose: Qt's style-sheet engine knows a
// class by its meta-object name, and the zone's rules are addressed to plain "DropZone".
class DropZone : public QFrame {
    Q_OBJECT

public:
    // The lower-case extensions, with their dot, that a dragged file must carry.
    static const QStringList SUPPORTED_EXTENSIONS;

    // Whether a dragged URL is a local file whose last extension is a supported one.
    static bool qualifies(const QUrl& url);

    DropZone();

    // What a drop does with its URLs: hands the local paths of those that qualify on through
    // `files_dropped`, in their order, and says whether there was any. The window also passes
    // the files named on its command line through here, so both take the same rules.
    bool take_urls(const QList<QUrl>& urls);

    // The open dialog, as a click on the zone brings it up; nothing while the zone is disabled.
    // Enter or Space on the focused zone opens it too, and the window's Ctrl+O.
    void open_file_dialog();

    QLabel* icon_label = nullptr;
    QLabel* text_label = nullptr;
    QLabel* formats_label = nullptr;

signals:
    void files_dropped(const QStringList& file_paths);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void _setup_ui();
    void _update_style(bool active);
    void _browse_files();
};

namespace tondoreel {
using ::DropZone;
}  // namespace tondoreel
