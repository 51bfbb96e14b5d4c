/*
 * Collects the versions of the program and its libraries into one text and shows it in a message
 * box that blocks until closed.
 */
#include "gui/about_box.h"

extern "C" {
#include <libavutil/avutil.h>
}
#include <zlib.h>

#include <QMessageBox>
#include <opencv2/core/version.hpp>

#include "tondoreel_version.h"

namespace tondoreel {

QString about_text() {
    QString qt = QString::fromLatin1(qVersion());
    // The loaded Qt may differ from the one compiled against; with 6.5.1 loaded over 6.4.2 the
    // line reads "6.5.1 (built with 6.4.2)".
    if (qt != QLatin1String(QT_VERSION_STR)) {
        qt += QStringLiteral(" (built with %1)").arg(QLatin1String(QT_VERSION_STR));
    }
    return QStringLiteral(
               "Tondoreel Pro %1\n"
               "Turns videos into circular colour-timeline palettes.\n\n"
               "Qt %2\nOpenCV %3\nFFmpeg %4\nzlib %5")
        .arg(QString::fromLatin1(VERSION), qt, QStringLiteral(CV_VERSION),
             QString::fromLatin1(av_version_info()), QString::fromLatin1(zlibVersion()));
}

void show_about_box(QWidget* parent) {
    QMessageBox box(parent);
    box.setObjectName(QStringLiteral("about_box"));
    box.setWindowTitle(QStringLiteral("About Tondoreel Pro"));
    // Without a parent there is no window icon to borrow, and the null pixmap shows none.
    box.setIconPixmap(parent != nullptr ? parent->windowIcon().pixmap(64) : QPixmap());
    box.setText(about_text());
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.addButton(QMessageBox::Ok);
    box.exec();
}

}  // namespace tondoreel
