#pragma once

#include <QProcess>
#include <QString>
#include <filesystem>

#include "temp_dir.h"

namespace tondoreel::testing {

// A share that stops answering, mounted for one test (hung_share_fs.cpp): it serves the files
// placed in `backing()`, and every read of a file whose name holds "stuck" hangs until
// `release`, as a read of a network folder that stopped answering hangs in the kernel; a file
// whose name holds "hangs late" answers its first 64 KiB, and its reads past them hang; one
// whose name holds "midway" answers the reads of its first half and hangs on the others.
class HungShare {
public:
    HungShare();
    // Releases every hung read, then unmounts.
    ~HungShare();
    HungShare(const HungShare&) = delete;
    HungShare& operator=(const HungShare&) = delete;

    // Why the share could not be mounted here (no FUSE in this system or container); empty
    // once it is mounted.
    const QString& failure() const { return _failure; }

    // Where the files to serve go, and where the share shows them.
    const std::filesystem::path& backing() const { return _backing.path(); }
    const std::filesystem::path& path() const { return _mount.path(); }

    // Waits until reads of `count` hanging files have started to hang, counted since the
    // share was mounted; false when the share ended first.
    bool wait_for_hung_reads(int count);
    // Lets every hung read, and every later one, go on.
    void release();
    // How many files had a read hang so far; -1 when the share ended.
    int hung_files();

private:
    TempDir _backing;
    TempDir _mount;
    QProcess _server;
    QString _failure;
    int _hung_reads = 0;
};

}  // namespace tondoreel::testing
