// One window for every start of the program in a desktop session: a second start of the real
// program hands its files to the window already open and ends; during a run the files wait
// for the run's end; a socket left behind by a crashed window is taken over; strangers on the
// socket are turned away. And --help and --version print without opening anything.
#include "gui/single_instance.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QLabel>
#include <QLocalSocket>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <cstdlib>
#include <cstring>

#include "batch/name_text.h"
#include "gui/application.h"
#include "gui/main_window.h"
#include "gui/window_command_line.h"
#include "gui_test_support.h"
#include "test_video.h"

using namespace tondoreel;
using namespace tondoreel::testing;

namespace {

constexpr int PROCESS_MS = 30000;

QStringList queued_paths(const MainWindow& window) {
    QStringList paths;
    for (const VideoFile& entry : window.video_files) {
        paths << display_text(entry.path);
    }
    return paths;
}

// The real program, started in `folder` with `arguments` on the offscreen platform.
void start_program(QProcess& process, const QString& folder, const QStringList& arguments) {
    process.setProgram(QStringLiteral(TONDOREEL_PRO));
    process.setArguments(QStringList{"-platform", "offscreen"} + arguments);
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
}

// Waits for the program to end while this process goes on answering the socket.
bool ended(QProcess& process, int timeout_ms = PROCESS_MS) {
    QDeadlineTimer deadline(timeout_ms);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        process.waitForFinished(10);
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit;
}

// A runtime folder of its own, short enough for a socket's path, made private as a session's.
class RuntimeFolder {
public:
    RuntimeFolder() {
        char name[] = "/tmp/tondoreel-session-XXXXXX";
        if (::mkdtemp(name) == nullptr) {
            qFatal("mkdtemp failed");
        }
        _path = QString::fromLocal8Bit(name);
        _previous = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", name);  // the programs started below inherit it
    }
    ~RuntimeFolder() {
        qputenv("XDG_RUNTIME_DIR", _previous);
        QDir(_path).removeRecursively();
    }
    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;

private:
    QString _path;
    QByteArray _previous;
};

// The window of the session, in this process, listening as the program's first start does.
struct OpenWindow {
    RuntimeFolder runtime;
    TempDir temp;
    ModalDriver driver;
    MainWindow window;
    SingleInstance instance{instance_socket_path()};

    QString folder() const { return display_text(temp.path()); }
    QString text(const char* name) const { return display_text(temp / name); }

    bool listen() {
        connect_window();
        window.show();
        return instance.start({}) == SingleInstance::Role::FIRST;
    }
    void connect_window() {
        QObject::connect(
            &instance, &SingleInstance::files_handed_over, &window,
            [this](const QStringList& files) { window.take_handed_over_files(files); });
    }
};

}  // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void a_second_start_hands_its_files_to_the_open_window();
    void files_handed_over_during_a_run_wait_for_its_end();
    void a_socket_left_by_a_crashed_window_is_taken_over();
    void strangers_on_the_socket_are_turned_away_data();
    void strangers_on_the_socket_are_turned_away();
    void the_socket_is_private_to_the_session();
    void help_and_version_print_without_a_display_data();
    void help_and_version_print_without_a_display();
    void after_a_double_dash_every_argument_is_a_file();
    void the_window_handed_files_comes_to_the_front();
};

void SingleInstanceTest::a_second_start_hands_its_files_to_the_open_window() {
    OpenWindow open;
    QVERIFY(open.listen());
    QDir(open.folder()).mkdir(QStringLiteral("sub"));

    // Relative names mean the files in the second start's own folder; the drop rules apply.
    QProcess second;
    start_program(second, open.folder(), {"clip.mp4", "notes.txt", "sub/b.mkv"});
    QVERIFY(ended(second));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(queued_paths(open.window),
             QStringList({open.text("clip.mp4"), open.text("sub/b.mkv")}));
    QVERIFY(open.window.generate_btn->isEnabled());

    // A start without files only raises the window; a file already queued is not queued twice.
    QProcess third;
    start_program(third, open.folder(), {open.text("clip.mp4")});
    QVERIFY(ended(third));
    QCOMPARE(third.exitCode(), 0);
    QCOMPARE(open.window.video_files.size(), std::size_t{2});
}

void SingleInstanceTest::files_handed_over_during_a_run_wait_for_its_end() {
    OpenWindow open;
    QVERIFY(open.listen());
    emit open.window.drop_zone->files_dropped({open.text("missing.mp4")});
    WorkerGate gate(open.window, WorkerGate::At::FILE_STARTED, 0);
    open.window.generate_btn->click();
    QVERIFY(gate.wait_until_held());

    QProcess second;
    start_program(second, open.folder(), {"late.mp4", "later.webm", "notes.txt"});
    QVERIFY(ended(second));
    QCOMPARE(second.exitCode(), 0);
    // The queue is frozen while the run lasts; the window says what waits.
    QCOMPARE(queued_paths(open.window), QStringList({open.text("missing.mp4")}));
    QVERIFY(open.window.held_label->isVisible());
    QCOMPARE(open.window.held_label->text(),
             QStringLiteral("2 files handed over are queued when the run ends"));

    gate.release();
    QVERIFY(wait_for_idle(open.window));
    QCOMPARE(
        queued_paths(open.window),
        QStringList({open.text("missing.mp4"), open.text("late.mp4"), open.text("later.webm")}));
    QCOMPARE(open.window.video_files[1].status, FileStatus::PENDING);
    QVERIFY(!open.window.held_label->isVisible());
    QVERIFY(open.window.held_files().isEmpty());
    QVERIFY(open.window.generate_btn->isEnabled());
    // The summary counts as ever: the failed file, no palette.
    QCOMPARE(open.window.status_label->text(),
             QStringLiteral("\u26A0\uFE0F Completed with 1 error(s). 0 palette(s) generated."));
}

void SingleInstanceTest::a_socket_left_by_a_crashed_window_is_taken_over() {
    RuntimeFolder runtime;
    TempDir temp;
    const QString socket_path = instance_socket_path();
    QVERIFY(!socket_path.isEmpty());
    // What a crashed window leaves: the socket's file, with nobody listening on it.
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = QFile::encodeName(socket_path);
        std::memcpy(address.sun_path, bytes.constData(), static_cast<std::size_t>(bytes.size()));
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    QVERIFY(QFileInfo::exists(socket_path));

    QProcess first;
    start_program(first, display_text(temp.path()), {});
    // It opens its window and listens where the dead one did.
    bool listening = false;
    for (int i = 0; i < 300 && !listening && first.state() != QProcess::NotRunning; ++i) {
        QLocalSocket probe;
        probe.connectToServer(socket_path);
        listening = probe.waitForConnected(100);
        if (!listening) {
            QTest::qWait(50);
        }
    }
    QVERIFY(listening);

    QProcess second;
    start_program(second, display_text(temp.path()), {"clip.mp4"});
    const bool second_ended = ended(second);
    const bool first_running = first.state() == QProcess::Running;
    first.kill();
    first.waitForFinished();
    QVERIFY2(second_ended, "the second start opened a window of its own");
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(first_running);
}

void SingleInstanceTest::strangers_on_the_socket_are_turned_away_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("not ours") << QByteArray("GET / HTTP/1.0\r\n\r\nand some more bytes");
    // Our mark, then a length beyond any list of files.
    QByteArray huge("TNDRPRO1");
    huge += QByteArray::fromHex("00000000ffffffff");
    QTest::newRow("too long") << huge;
    // Our mark and a fitting length, then bytes that are no list of paths (the last one
    // unended), or that claim a count of four thousand million.
    QByteArray unended("TNDRPRO1");
    unended += QByteArray::fromHex("0000000000000008") + QByteArray("abc\0defg", 8);
    QTest::newRow("no list") << unended;
    QByteArray counted("TNDRPRO1");
    counted += QByteArray::fromHex("0000000000000008") + QByteArray::fromHex("ffffffff00000001");
    QTest::newRow("a count") << counted;
}

void SingleInstanceTest::strangers_on_the_socket_are_turned_away() {
    QFETCH(QByteArray, message);
    OpenWindow open;
    QVERIFY(open.listen());
    QSignalSpy handed(&open.instance, &SingleInstance::files_handed_over);
    QLocalSocket stranger;
    stranger.connectToServer(instance_socket_path());
    QVERIFY(stranger.waitForConnected(2000));
    stranger.write(message);
    stranger.flush();
    QTRY_COMPARE_WITH_TIMEOUT(stranger.state(), QLocalSocket::UnconnectedState, 5000);
    QCOMPARE(stranger.readAll(), QByteArray());  // no answer that it was taken
    QCOMPARE(handed.count(), 0);
    QVERIFY(open.window.video_files.empty());
}

void SingleInstanceTest::the_socket_is_private_to_the_session() {
    RuntimeFolder runtime;
    const QString path = instance_socket_path();
    // In the session's runtime folder, named after the display it is on.
    QVERIFY2(path.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR") + u'/'), qPrintable(path));
    QVERIFY2(path.contains(QStringLiteral("offscreen")), qPrintable(path));
    // A runtime folder that others may enter is not used for it.
    QFile::setPermissions(qEnvironmentVariable("XDG_RUNTIME_DIR"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                              QFile::ReadOther | QFile::ExeOther);
    const QString fallback = instance_socket_path();
    QVERIFY2(!fallback.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR")), qPrintable(fallback));
}

void SingleInstanceTest::help_and_version_print_without_a_display_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("expected");
    QTest::newRow("--help") << "--help" << window_help_text();
    QTest::newRow("-h") << "-h" << window_help_text();
    QTest::newRow("--version") << "--version" << window_version_text();
    QTest::newRow("-v") << "-v" << window_version_text();
}

void SingleInstanceTest::help_and_version_print_without_a_display() {
    QFETCH(QString, option);
    QFETCH(QString, expected);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TONDOREEL_PRO), {QStringLiteral("clip.mp4"), option});
    QVERIFY(program.waitForFinished(PROCESS_MS));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(QString::fromLocal8Bit(program.readAllStandardOutput()), expected);
    QCOMPARE(program.readAllStandardError(), QByteArray());
}

void SingleInstanceTest::after_a_double_dash_every_argument_is_a_file() {
    const char* plain[] = {"tondoreel-pro", "clip.mp4"};
    QCOMPARE(read_window_request(2, plain), WindowRequest::OPEN_WINDOW);
    const char* after[] = {"tondoreel-pro", "--", "--version"};
    QCOMPARE(read_window_request(3, after), WindowRequest::OPEN_WINDOW);
    const char* before[] = {"tondoreel-pro", "-platform", "offscreen", "-v", "--", "-h"};
    QCOMPARE(read_window_request(6, before), WindowRequest::PRINT_VERSION);
    QVERIFY(window_version_text().startsWith(QStringLiteral("tondoreel-pro ")));
    QVERIFY(window_help_text().startsWith(
        QStringLiteral("Usage: tondoreel-pro [options] [VIDEO...]\n")));
}

void SingleInstanceTest::the_window_handed_files_comes_to_the_front() {
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.showMinimized();
    QTRY_VERIFY(window.isMinimized());
    bring_to_front(window);
    QTRY_VERIFY(!window.isMinimized());
    QVERIFY(window.isVisible());
    QTRY_VERIFY(window.isActiveWindow());
}

QTEST_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
