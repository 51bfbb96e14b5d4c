// Which share (file system) a path is on: read from the mount table without touching any file,
// and from the file itself.
#include "batch/file_share.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QTest>
#include <filesystem>

#include "temp_dir.h"

namespace tondoreel::testing {

namespace fs = std::filesystem;

namespace {

// Lines as /proc/self/mountinfo writes them: optional fields before the "-", paths with their
// spaces and backslashes written in octal, a mount point mounted over again, and a line that is
// none.
constexpr char TABLE[] =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "30 22 0:45 / /mnt/my\\040nas rw,nosuid shared:5 master:2 - nfs4 server:/films rw\n"
    "31 22 0:46 /sub /mnt/back\\134slash rw - fuse.share share rw\n"
    "32 22 0:47 / /mnt/nas rw - nfs server:/old rw\n"
    "not a line of the table\n"
    "33 32 0:48 / /mnt/nas rw - nfs server:/new rw";

std::uint64_t device(unsigned major_number, unsigned minor_number) {
    return makedev(major_number, minor_number);
}

}  // namespace

class FileShareTest : public QObject {
    Q_OBJECT

private slots:
    void the_table_is_read_as_written();
    void a_path_is_on_the_deepest_mount_leading_it_data();
    void a_path_is_on_the_deepest_mount_leading_it();
    void a_device_is_named_after_its_mount();
    void the_real_table_puts_a_folder_where_its_device_is();
};

void FileShareTest::the_table_is_read_as_written() {
    const std::vector<FileShare> mounts = parse_mount_table(TABLE);
    QCOMPARE(mounts.size(), std::size_t{5});
    QCOMPARE(mounts[0].device, device(8, 1));
    QCOMPARE(mounts[0].mount_point, fs::path("/"));
    QCOMPARE(mounts[1].device, device(0, 45));
    QCOMPARE(mounts[1].mount_point, fs::path("/mnt/my nas"));
    QCOMPARE(mounts[2].mount_point, fs::path("/mnt/back\\slash"));
    QCOMPARE(mounts[4].device, device(0, 48));
    QVERIFY(parse_mount_table("").empty());
    QVERIFY(parse_mount_table("22 1 8:x / / rw - ext4 /dev/sda1 rw\n").empty());
}

void FileShareTest::a_path_is_on_the_deepest_mount_leading_it_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("mount_point");
    QTest::addColumn<quint64>("device");
    const quint64 root = device(8, 1);
    const quint64 nas = device(0, 45);
    QTest::newRow("below a mount")
        << QStringLiteral("/mnt/my nas/film 1") << QStringLiteral("/mnt/my nas") << nas;
    QTest::newRow("the mount point itself")
        << QStringLiteral("/mnt/my nas") << QStringLiteral("/mnt/my nas") << nas;
    QTest::newRow("a name that only begins like it")
        << QStringLiteral("/mnt/my nasty/x") << QStringLiteral("/") << root;
    QTest::newRow("through ..") << QStringLiteral("/mnt/nas/../my nas/x")
                                << QStringLiteral("/mnt/my nas") << nas;
    QTest::newRow("the later of two mounts at one point")
        << QStringLiteral("/mnt/nas/a") << QStringLiteral("/mnt/nas") << quint64{device(0, 48)};
    QTest::newRow("no mount but the root")
        << QStringLiteral("/home/films") << QStringLiteral("/") << root;
}

void FileShareTest::a_path_is_on_the_deepest_mount_leading_it() {
    QFETCH(QString, folder);
    QFETCH(QString, mount_point);
    QFETCH(quint64, device);
    const std::optional<FileShare> share =
        share_named_by(folder.toStdString(), parse_mount_table(TABLE));
    QVERIFY(share.has_value());
    QCOMPARE(share->mount_point, fs::path(mount_point.toStdString()));
    QCOMPARE(share->device, device);
}

void FileShareTest::a_device_is_named_after_its_mount() {
    const std::vector<FileShare> mounts = parse_mount_table(TABLE);
    // Reached through a link from elsewhere: the folder's path names another share.
    QCOMPARE(mount_point_of(device(0, 45), "/home/films/nas", mounts), fs::path("/mnt/my nas"));
    QCOMPARE(mount_point_of(device(0, 45), "/mnt/my nas/a", mounts), fs::path("/mnt/my nas"));
    // A device the table does not list: the folder stands for its share.
    QCOMPARE(mount_point_of(device(9, 9), "/srv/films", mounts), fs::path("/srv/films"));
    // No mount leads a relative path until it is made absolute.
    QVERIFY(!share_named_by("films", {{device(0, 45), "/mnt/my nas"}}).has_value());
}

// The machine's own table: a folder that does not exist yet is put on the share of the folder
// it would be in, the one walking up from it while the device stays the same ends at.
void FileShareTest::the_real_table_puts_a_folder_where_its_device_is() {
    TempDir dir;
    const fs::path real = fs::canonical(dir.path());
    const std::optional<std::uint64_t> own = device_of(real);
    QVERIFY(own.has_value());
    fs::path walked = real;
    while (walked.has_relative_path() && device_of(walked.parent_path()) == own) {
        walked = walked.parent_path();
    }
    const std::vector<FileShare> mounts = read_mount_table();
    const std::optional<FileShare> share = share_named_by(real / "no such" / "folder", mounts);
    QVERIFY(share.has_value());
    QCOMPARE(share->device, *own);
    QCOMPARE(share->mount_point, walked);
    QCOMPARE(mount_point_of(*own, real, mounts), walked);
    QVERIFY(!device_of(real / "no such").has_value());
    // Relative to the working folder.
    const fs::path before = fs::current_path();
    fs::current_path(real);
    const std::optional<FileShare> relative = share_named_by("films", mounts);
    fs::current_path(before);
    QVERIFY(relative.has_value());
    QCOMPARE(relative->device, *own);
}

}  // namespace tondoreel::testing

QTEST_GUILESS_MAIN(tondoreel::testing::FileShareTest)
#include "file_share_test.moc"
