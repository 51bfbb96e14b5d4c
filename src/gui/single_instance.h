#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace tondoreel {

// Where the window of this user's desktop session listens for the files that later starts of
// the program (a second "Open With" from the file manager) hand over to it: a socket in the
// user's runtime folder, named after the desktop's display so that a window on another display
// (a remote session, a virtual one) is left alone. Empty when no folder private to the user
// can be had; the program then opens a window of its own each time.
QString instance_socket_path();

// One window for every start of the program in a session. The first start listens on the
// socket; each later one finds it, hands its files over and ends, and the first window
// queues them. A socket left behind by a window that crashed answers nobody and is taken over.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Role {
        HANDED_OVER,  // a window of this session took the files: this start has nothing to do
        FIRST,        // no window was open: this one opens and now listens for later starts
        ALONE,        // neither: open a window, which cannot be reached by later starts
    };

    explicit SingleInstance(QString socket_path, QObject* parent = nullptr);
    ~SingleInstance() override;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Hands `files` (absolute paths; none just raises the window) to the window already open,
    // or else starts listening. Blocks for a few seconds at most.
    Role start(const QStringList& files);

    // The longest message a later start may send: thousands of paths, far from memory's end.
    static constexpr qint64 MAX_MESSAGE_BYTES = qint64{16} * 1024 * 1024;

signals:
    // Another start of the program handed these files over (possibly none: raise the window).
    void files_handed_over(const QStringList& files);

private:
    bool _hand_over(const QStringList& files);
    bool _listen();
    void _accept();
    void _read(QLocalSocket* socket);

    QString _socket_path;
    QLocalServer* _server = nullptr;
};

}  // namespace tondoreel
