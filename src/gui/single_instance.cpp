#include "gui/single_instance.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>
#include <optional>

namespace tondoreel {

namespace {

// What a message starts with: a stray program that finds the socket is told apart at once.
constexpr char MAGIC[] = "TNDRPRO1";
constexpr qint64 MAGIC_BYTES = sizeof MAGIC - 1;
constexpr qint64 HEADER_BYTES = MAGIC_BYTES + static_cast<qint64>(sizeof(quint64));
// The window's answer once it has the files.
constexpr char TAKEN = '\x01';

// A window that is open answers within milliseconds; one that does not within these is not
// there (a socket left behind) or too busy to count on.
constexpr int CONNECT_MS = 1000;
constexpr int ANSWER_MS = 10000;
// A later start that connects and then says nothing is dropped after this.
constexpr int SENDER_MS = 5000;
// How long a start waits for another one that is just now starting to listen.
constexpr int LOCK_MS = 5000;

// Only letters, digits and a few marks in a file name made from a display's name.
QString file_name_part(const QString& text) {
    QString part;
    for (const QChar c : text) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                           (c >= u'0' && c <= u'9') || c == u'.' || c == u'-';
        part += plain ? c : u'_';
    }
    return part;
}

// A folder of this user's that nobody else may enter, or none.
bool private_folder(const QString& folder) {
    struct stat info {};
    return ::lstat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

QString runtime_folder() {
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && private_folder(runtime)) {
        return runtime;
    }
    // No session folder (a bare X server, su): one of our own in the temporary folder, which
    // another user may have made first, so it is used only when it is ours and private.
    const QString own = QDir::tempPath() + QStringLiteral("/tondoreel-pro-%1").arg(::getuid());
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    return private_folder(own) ? own : QString();
}

// The message: the mark, the payload's length, and the payload: each path in UTF-8 followed
// by a NUL (no path holds one). Read back without trusting any count the sender could inflate.
QByteArray message_of(const QStringList& files) {
    QByteArray payload;
    for (const QString& file : files) {
        payload += file.toUtf8() + '\0';
    }
    QByteArray size;
    QDataStream size_stream(&size, QIODevice::WriteOnly);
    size_stream << static_cast<quint64>(payload.size());
    return QByteArray(MAGIC, MAGIC_BYTES) + size + payload;
}

std::optional<QStringList> files_of(const QByteArray& payload) {
    if (!payload.isEmpty() && !payload.endsWith('\0')) {
        return std::nullopt;
    }
    QStringList files;
    qsizetype start = 0;
    while (start < payload.size()) {
        const qsizetype end = payload.indexOf('\0', start);
        files << QString::fromUtf8(payload.mid(start, end - start));
        start = end + 1;
    }
    return files;
}

}  // namespace

QString instance_socket_path() {
    const QString folder = runtime_folder();
    if (folder.isEmpty()) {
        return {};
    }
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty()) {
        display = qEnvironmentVariable("DISPLAY");
    }
    return folder + QStringLiteral("/tondoreel-pro.") +
           file_name_part(QGuiApplication::platformName()) + u'-' + file_name_part(display);
}

SingleInstance::SingleInstance(QString socket_path, QObject* parent)
    : QObject(parent), _socket_path(std::move(socket_path)) {}

SingleInstance::~SingleInstance() = default;

SingleInstance::Role SingleInstance::start(const QStringList& files) {
    if (_socket_path.isEmpty()) {
        return Role::ALONE;
    }
    // Two starts at the same moment (files opened together from a file manager that starts the
    // program once per file) must not both find no window and both listen: one at a time
    // looks and listens. A lock left by a crashed start is taken over by QLockFile.
    QLockFile lock(_socket_path + QStringLiteral(".lock"));
    if (!lock.tryLock(LOCK_MS)) {
        return Role::ALONE;
    }
    if (_hand_over(files)) {
        return Role::HANDED_OVER;
    }
    return _listen() ? Role::FIRST : Role::ALONE;
}

bool SingleInstance::_hand_over(const QStringList& files) {
    QLocalSocket socket;
    socket.connectToServer(_socket_path);
    if (!socket.waitForConnected(CONNECT_MS)) {
        return false;  // nobody listens: no window, or a socket a crashed window left
    }
    socket.write(message_of(files));
    if (!socket.waitForBytesWritten(ANSWER_MS)) {
        return false;
    }
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(ANSWER_MS)) {
            return false;
        }
    }
    char answer = 0;
    return socket.getChar(&answer) && answer == TAKEN;
}

bool SingleInstance::_listen() {
    _server = new QLocalServer(this);
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    // Nobody answered on the socket, so whatever is at its path is left over.
    QLocalServer::removeServer(_socket_path);
    if (!_server->listen(_socket_path)) {
        delete _server;
        _server = nullptr;
        return false;
    }
    connect(_server, &QLocalServer::newConnection, this, &SingleInstance::_accept);
    return true;
}

void SingleInstance::_accept() {
    while (QLocalSocket* socket = _server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { _read(socket); });
        QTimer::singleShot(SENDER_MS, socket, [socket] { socket->abort(); });
        _read(socket);  // it may have written before we connected to readyRead
    }
}

void SingleInstance::_read(QLocalSocket* socket) {
    if (socket->bytesAvailable() < HEADER_BYTES) {
        return;
    }
    const QByteArray header = socket->peek(HEADER_BYTES);
    quint64 size = 0;
    QDataStream size_stream(header.mid(MAGIC_BYTES));
    size_stream >> size;
    if (!header.startsWith(QByteArray(MAGIC, MAGIC_BYTES)) ||
        size > static_cast<quint64>(MAX_MESSAGE_BYTES)) {
        socket->abort();  // not one of ours, or more than any list of files
        return;
    }
    if (socket->bytesAvailable() < HEADER_BYTES + static_cast<qint64>(size)) {
        return;  // the rest is on its way
    }
    socket->skip(HEADER_BYTES);
    const std::optional<QStringList> files = files_of(socket->read(static_cast<qint64>(size)));
    if (!files) {
        socket->abort();
        return;
    }
    // The sender ends once it has the answer; the files are the window's from here on.
    socket->putChar(TAKEN);
    socket->flush();
    socket->disconnectFromServer();
    emit files_handed_over(*files);
}

}  // namespace tondoreel
