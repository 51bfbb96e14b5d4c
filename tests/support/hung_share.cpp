/*
 * Runs the FUSE server as a child process and talks to it in lines of text: commands go to its
 * standard input, reports come back on its standard output. The constructor returns once the share
 * is mounted or has failed. Both methods that read reports afterwards share one stream and one
 * counter, _hung_reads.
 */
#include "hung_share.h"

namespace tondoreel::testing {

namespace {

// What the server says once the share is mounted, and each time a read starts to hang.
constexpr char MOUNTED[] = "mounted";
constexpr char BLOCKED[] = "blocked ";
constexpr char FILES[] = "files ";

}  // namespace

HungShare::HungShare() {
    _server.setProgram(QStringLiteral(HUNG_SHARE_FS));
    _server.setArguments(
        {QString::fromStdString(path().native()), QString::fromStdString(backing().native())});
    _server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    _server.start();
    if (!_server.waitForStarted(-1)) {
        _failure = QStringLiteral("the FUSE server did not start: ") + _server.errorString();
        return;
    }
    while (!_server.canReadLine()) {
        if (!_server.waitForReadyRead(-1)) {
            _failure = QStringLiteral(
                "FUSE cannot be mounted here (no /dev/fuse, or no "
                "permission to mount it)");
            return;
        }
    }
    if (_server.readLine().trimmed() != MOUNTED) {
        _failure = QStringLiteral("the FUSE server said something else than that it mounted");
    }
}

HungShare::~HungShare() {
    _server.closeWriteChannel();  // releases, unmounts, ends
    // The server must have unmounted before the two folder members are destroyed, which happens
    // after this body.
    _server.waitForFinished(-1);
}

bool HungShare::wait_for_hung_reads(int count) {
    // The count is a running total, so reads already reported satisfy the call without waiting.
    while (_hung_reads < count) {
        while (!_server.canReadLine()) {
            if (!_server.waitForReadyRead(-1)) {
                return false;
            }
        }
        if (_server.readLine().startsWith(BLOCKED)) {
            ++_hung_reads;
        }
    }
    return true;
}

void HungShare::release() {
    _server.write("release\n");
    _server.waitForBytesWritten(-1);
}

int HungShare::hung_files() {
    _server.write("count\n");
    _server.waitForBytesWritten(-1);
    for (;;) {
        while (!_server.canReadLine()) {
            if (!_server.waitForReadyRead(-1)) {
                return -1;
            }
        }
        const QByteArray line = _server.readLine().trimmed();
        // Reports of hung reads can be queued ahead of the answer; counting them here keeps them
        // for wait_for_hung_reads.
        if (line.startsWith(BLOCKED)) {
            ++_hung_reads;
        } else if (line.startsWith(FILES)) {
            // sizeof includes the closing null, so 7 - 1 skips the 6 characters of the prefix:
            // "files 3" gives 3.
            return line.mid(static_cast<qsizetype>(sizeof FILES - 1)).toInt();
        }
    }
}

}  // namespace tondoreel::testing
