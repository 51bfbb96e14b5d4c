// Files named on the window's command line, as a file manager's "Open With" passes them: what
// Qt leaves after taking its own options is queued exactly as a drop of the same files would
// be, in argument order. The arguments must be in place before the application object is
// made, so this program builds its own and hands Qt Test only the program's name.
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include "batch/name_text.h"
#include "gui/application.h"
#include "gui/file_queue_widget.h"
#include "gui/main_window.h"
#include "gui_test_support.h"
#include "test_video.h"

using namespace tondoreel;
using namespace tondoreel::testing;

namespace {

QStringList queued_paths(const MainWindow& window) {
    QStringList paths;
    for (const VideoFile& entry : window.video_files) {
        paths << display_text(entry.path);
    }
    return paths;
}

QStringList row_texts(const MainWindow& window) {
    QStringList rows;
    for (int i = 0; i < window.file_queue->count(); ++i) {
        rows << window.file_queue->item(i)->text();
    }
    return rows;
}

// The scratch folder: one real video, a few files that only need their names, and two
// folders, one of them named like a video.
struct Scratch {
    TempDir temp;

    QString path(const char* name) const { return display_text(temp / name); }

    Scratch() {
        VideoSpec mp4;
        mp4.fourcc = "mp4v";
        write_flat_video(temp / "clip.mp4", RgbColor{200, 80, 40}, 12, mp4);
        for (const char* name : {"Night Drive.MKV", "notes.txt", "b.webm", "a.avi"}) {
            QFile file(path(name));
            if (!file.open(QIODevice::WriteOnly)) {
                qFatal("cannot create %s", name);
            }
        }
        QDir(display_text(temp.path())).mkdir(QStringLiteral("Trip.mov"));
        QDir(display_text(temp.path())).mkdir(QStringLiteral("clips"));
    }
};

}  // namespace

class CommandLineFilesTest : public QObject {
    Q_OBJECT

public:
    CommandLineFilesTest(const Scratch& scratch, MainWindow& window)
        : _scratch(scratch), _window(window) {}

private slots:
    void files_are_queued_in_argument_order_by_the_drop_rules();
    void the_queue_matches_a_drop_of_the_same_files();
    void qt_options_are_taken_by_qt();

private:  // NOLINT(readability-redundant-access-specifiers): Qt's "slots" hides the first one
    const Scratch& _scratch;
    MainWindow& _window;
};

void CommandLineFilesTest::files_are_queued_in_argument_order_by_the_drop_rules() {
    // The text file and the folder without a video's extension are passed over, the second
    // naming of clip.mp4 (relative first, then absolute) is a duplicate, and the folder named
    // Trip.mov is queued as a dropped one would be.
    const QStringList expected = {_scratch.path("clip.mp4"), _scratch.path("Night Drive.MKV"),
                                  _scratch.path("Trip.mov"), _scratch.path("b.webm"),
                                  _scratch.path("a.avi")};
    QCOMPARE(queued_paths(_window), expected);
    const QString pending = QStringLiteral("\u23F3 ");
    QCOMPARE(row_texts(_window),
             QStringList({pending + "clip.mp4", pending + "Night Drive.MKV", pending + "Trip.mov",
                          pending + "b.webm", pending + "a.avi"}));
    QVERIFY(_window.generate_btn->isEnabled());
}

void CommandLineFilesTest::the_queue_matches_a_drop_of_the_same_files() {
    MainWindow dropped_on;
    QList<QUrl> urls;
    for (const QString& argument : QCoreApplication::arguments().mid(1)) {
        urls << local(QFileInfo(argument).absoluteFilePath());
    }
    QVERIFY(drag_and_drop(dropped_on.drop_zone, urls));
    QCOMPARE(queued_paths(_window), queued_paths(dropped_on));
    QCOMPARE(row_texts(_window), row_texts(dropped_on));
}

void CommandLineFilesTest::qt_options_are_taken_by_qt() {
    // "-platform offscreen" and "-reverse" were on the command line among the files.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    const QStringList left = QCoreApplication::arguments();
    QVERIFY(!left.contains(QStringLiteral("-platform")));
    QVERIFY(!left.contains(QStringLiteral("-reverse")));
    QVERIFY(!left.contains(QStringLiteral("offscreen")));
    // The window has no options of its own: "--version" was only a name that is no video.
    QVERIFY(left.contains(QStringLiteral("--version")));
}

int main(int /*argc*/, char* argv[]) {
    const Scratch scratch;
    QDir::setCurrent(scratch.path("."));

    QList<QByteArray> arguments = {argv[0],
                                   "-platform",
                                   "offscreen",
                                   "clip.mp4",
                                   "notes.txt",
                                   scratch.path("Night Drive.MKV").toLocal8Bit(),
                                   "--version",
                                   scratch.path("clip.mp4").toLocal8Bit(),
                                   "-reverse",
                                   scratch.path("Trip.mov").toLocal8Bit(),
                                   scratch.path("clips").toLocal8Bit(),
                                   "b.webm",
                                   scratch.path("a.avi").toLocal8Bit()};
    std::vector<char*> app_argv;
    for (QByteArray& argument : arguments) {
        app_argv.push_back(argument.data());
    }
    app_argv.push_back(nullptr);
    int app_argc = static_cast<int>(arguments.size());

    QApplication app(app_argc, app_argv.data());
    configure_application();
    MainWindow window;
    queue_command_line_files(window);
    window.show();

    CommandLineFilesTest test(scratch, window);
    // Qt Test reads its own options; the files are not for it.
    char* test_argv[] = {argv[0], nullptr};
    return QTest::qExec(&test, 1, test_argv);
}

#include "command_line_files_test.moc"
