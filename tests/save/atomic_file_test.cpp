/*
 * Saves palettes into real temporary folders and checks what is left there: the new image or the
 * earlier bytes, links, permission bits, inodes and stray files. Table-driven suites pair a
 * function that prepares a folder with the outcome expected of the save. Kills and lost privileges
 * are played out in forked children, while failing system calls come from FakeSystem, handed to
 * the saves as FAKE_CALLS. Its functions share one static state, so a test must set that state
 * before the save and reset it afterwards. Tests that need the superuser or unnamed temporary
 * files skip themselves where these are lacking.
 */
#include "core/save/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "core/render/palette_renderer.h"
#include "core/save/save_system_calls.h"
#include "png_file.h"
#include "test_video.h"

namespace tondoreel {
namespace {

namespace fs = std::filesystem;
using testing::folder_entries;
using testing::read_bytes;
using testing::read_png_file;
using testing::TempDir;
using testing::wheel_colors;

// Not a PNG, so a target that was left alone cannot be mistaken for one holding the new palette.
constexpr const char* EARLIER = "the earlier palette";

// Rendered on the first call and then shared by reference, so the many small saves do not each pay
// for a render.
const PaletteImage& small_palette() {
    static const PaletteImage img = PaletteRenderer(48).render(wheel_colors(360), true);
    return img;
}

// The temporary stream is flushed and closed at the end of the statement, so the bytes can be read
// back as soon as this returns. An existing file is truncated.
void write_text(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string text_of(const fs::path& path) {
    const std::vector<std::uint8_t> bytes = read_bytes(path);
    return {bytes.begin(), bytes.end()};
}

// Decodes the file and compares pixels, so the check does not depend on how the PNG was
// compressed. The four-iterator form of std::equal also fails when the pixel counts differ.
void expect_palette_at(const fs::path& path, const PaletteImage& img) {
    const testing::PngFile png = read_png_file(path);
    EXPECT_EQ(png.width, static_cast<std::uint32_t>(img.size));
    EXPECT_TRUE(
        std::equal(png.pixels.begin(), png.pixels.end(), img.pixels.begin(), img.pixels.end()))
        << path << " does not hold the new palette";
}

// The mask drops the file type and keeps the permission, set-id and sticky bits. stat follows
// links, so for a link this gives the bits of the file it leads to.
unsigned permission_bits(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// Tells the two ways of saving apart: a rename puts another inode under the name, while writing in
// place keeps the same one.
ino_t inode_of(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_ino;
}

// umask can only be read by setting it, so it is set to 0 and put back at once. The mask belongs
// to the whole process: a file created by another thread in between would get too many
// permissions.
mode_t current_umask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// --- What is replaced: links followed, permission bits kept. ---

struct ReplaceCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    // Prepares the folder; returns the path the palette is saved to.
    fs::path (*prepare)(const TempDir& dir);
    // Where the palette must end up, and what must stay as it was.
    void (*check)(const TempDir& dir);
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name; otherwise a
// failure would show the raw bytes of the struct.
void PrintTo(const ReplaceCase& c, std::ostream* out) {
    *out << c.name;
}

class ReplaceTest : public ::testing::TestWithParam<ReplaceCase> {};

// The folder is prepared, saved into and checked in that order. The checks take only the folder,
// so each one rebuilds the paths it needs.
TEST_P(ReplaceTest, SavesIntoTheFileAndKeepsWhatItReplaces) {
    const ReplaceCase& c = GetParam();
    TempDir dir;
    const fs::path target = c.prepare(dir);
    PaletteRenderer(small_palette().size).save(small_palette(), target);
    c.check(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, ReplaceTest,
    ::testing::Values(
        ReplaceCase{"relative_link",
                    [](const TempDir& dir) {
                        write_text(dir / "real.png", EARLIER);
                        // A relative link is resolved against the folder that holds it, not
                        // against the working directory of the process.
                        fs::create_symlink("real.png", dir / "link.png");
                        return dir / "link.png";
                    },
                    [](const TempDir& dir) {
                        // Fatal, because read_symlink below would throw if the save had replaced
                        // the link by a regular file.
                        ASSERT_TRUE(fs::is_symlink(fs::symlink_status(dir / "link.png")));
                        EXPECT_EQ(fs::read_symlink(dir / "link.png"), "real.png");
                        expect_palette_at(dir / "real.png", small_palette());
                        // The full listing also proves that no temporary file was left beside the
                        // target.
                        EXPECT_EQ(folder_entries(dir.path()),
                                  (std::vector<std::string>{"link.png", "real.png"}));
                    }},
        ReplaceCase{"absolute_link_into_another_folder",
                    [](const TempDir& dir) {
                        fs::create_directory(dir / "elsewhere");
                        write_text(dir / "elsewhere" / "real.png", EARLIER);
                        fs::create_directory(dir / "here");
                        fs::create_symlink(dir / "elsewhere" / "real.png", dir / "here" / "p.png");
                        return dir / "here" / "p.png";
                    },
                    [](const TempDir& dir) {
                        ASSERT_TRUE(fs::is_symlink(fs::symlink_status(dir / "here" / "p.png")));
                        expect_palette_at(dir / "elsewhere" / "real.png", small_palette());
                        // Both folders are listed, since a stray temporary could lie next to the
                        // link as well as next to the real file.
                        EXPECT_EQ(folder_entries(dir / "here"), std::vector<std::string>{"p.png"});
                        EXPECT_EQ(folder_entries(dir / "elsewhere"),
                                  std::vector<std::string>{"real.png"});
                    }},
        ReplaceCase{"chain_of_links",
                    [](const TempDir& dir) {
                        fs::create_directory(dir / "sub");
                        write_text(dir / "sub" / "real.png", EARLIER);
                        fs::create_symlink("real.png", dir / "sub" / "middle.png");
                        // Each hop has its own base: this link is resolved from the top folder,
                        // and the next one, "real.png", from sub. Resolving both from the top
                        // folder would look for a real.png that does not exist there.
                        fs::create_symlink("sub/middle.png", dir / "first.png");
                        return dir / "first.png";
                    },
                    [](const TempDir& dir) {
                        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "first.png")));
                        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "sub" / "middle.png")));
                        expect_palette_at(dir / "sub" / "real.png", small_palette());
                    }},
        ReplaceCase{"private_file_stays_private",
                    [](const TempDir& dir) {
                        write_text(dir / "p.png", EARLIER);
                        // Under a common umask such as 022 a new file would get 0644, so a
                        // replacement that did not carry the bits over would expose the palette to
                        // other users.
                        fs::permissions(dir / "p.png", fs::perms(0600));
                        return dir / "p.png";
                    },
                    [](const TempDir& dir) {
                        EXPECT_EQ(permission_bits(dir / "p.png"), 0600u);
                        expect_palette_at(dir / "p.png", small_palette());
                    }},
        ReplaceCase{"group_writable_file_stays_so",
                    [](const TempDir& dir) {
                        write_text(dir / "p.png", EARLIER);
                        // With umask 022, a file created with mode 0664 ends up as 0644. The
                        // group's write bit survives only if the bits are set apart from creation.
                        fs::permissions(dir / "p.png", fs::perms(0664));
                        return dir / "p.png";
                    },
                    [](const TempDir& dir) { EXPECT_EQ(permission_bits(dir / "p.png"), 0664u); }},
        ReplaceCase{
            "linked_file_keeps_its_bits",
            [](const TempDir& dir) {
                write_text(dir / "real.png", EARLIER);
                // The bits expected are those of the file behind the link, not those of the link
                // itself.
                fs::permissions(dir / "real.png", fs::perms(0640));
                fs::create_symlink("real.png", dir / "link.png");
                return dir / "link.png";
            },
            [](const TempDir& dir) { EXPECT_EQ(permission_bits(dir / "real.png"), 0640u); }},
        ReplaceCase{"new_file_gets_the_umask_default",
                    [](const TempDir& dir) { return dir / "new.png"; },
                    [](const TempDir& dir) {
                        // With umask 022 this is 0666 & ~022 = 0644. The mask is read at run time,
                        // so the test holds under other umasks too.
                        EXPECT_EQ(permission_bits(dir / "new.png"), 0666u & ~current_umask());
                        expect_palette_at(dir / "new.png", small_palette());
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AtomicFileTest, LoopOfLinksFailsWithTheSystemMessage) {
    TempDir dir;
    fs::create_symlink("b.png", dir / "a.png");
    fs::create_symlink("a.png", dir / "b.png");
    try {
        PaletteRenderer(48).save(small_palette(), dir / "a.png");
        FAIL() << "saving through a loop of links succeeded";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::errc::too_many_symbolic_link_levels);
        // The message must name the path the caller passed, since that is the one the user knows.
        EXPECT_NE(std::string(e.what()).find((dir / "a.png").string()), std::string::npos);
    }
    EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"a.png", "b.png"}));
}

// --- What is not replaced: no folder, no special file, nothing through a dangling link. ---

// Every entry under `folder`, with its kind and content (a link: where it leads), so that a
// refused save can be shown to have left everything as it was.
std::vector<std::string> everything_in(const fs::path& folder) {
    std::vector<std::string> found;
    // The iterator does not descend into linked folders by default, so a loop or a link leading
    // outside cannot widen the listing.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        // symlink_status looks at the link itself; status would follow it, and a dangling link
        // would appear as not found.
        const fs::file_status status = entry.symlink_status();
        if (fs::is_symlink(status)) {
            found.push_back(name + " -> " + fs::read_symlink(entry.path()).string());
        } else if (fs::is_regular_file(status)) {
            found.push_back(name + ": " + text_of(entry.path()));
        } else {
            // Folders and FIFOs are recorded by kind only. A FIFO must not be read here: opening
            // it would block until a writer came.
            found.push_back(name + " (" + std::to_string(static_cast<int>(status.type())) + ")");
        }
    }
    // Directory order is unspecified, so two listings of an unchanged folder are only comparable
    // once sorted.
    std::sort(found.begin(), found.end());
    return found;
}

struct RefusedCase {
    const char* name;
    // Prepares the folder; returns the path the palette is saved to.
    fs::path (*prepare)(const TempDir& dir);
    // Compared with its category, so a SaveRefusal value does not match a system error that
    // happens to have the same number.
    std::error_code expected;
    // The exact text expected after the path and ": ", with nothing following it.
    const char* message;
};

void PrintTo(const RefusedCase& c, std::ostream* out) {
    *out << c.name;
}

class RefusedTargetTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedTargetTest, FailsWithTheReasonAndChangesNothing) {
    const RefusedCase& c = GetParam();
    TempDir dir;
    // A bystander that no case saves to; it shows up in the before and after listings if a refused
    // save touches it.
    write_text(dir / "other.png", EARLIER);
    const fs::path target = c.prepare(dir);
    // Taken after prepare, so the entries the case itself creates count as the state to preserve.
    const std::vector<std::string> before = everything_in(dir.path());
    try {
        // The callback answers false each time, so the save is not cancelled and must end through
        // the refusal.
        PaletteRenderer(48).save(small_palette(), target, [] { return false; });
        FAIL() << "the save went through";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), c.expected) << e.what();
        std::string shown = target.string();
        // An embedded NUL would cut the message short for anyone reading what() as a C string, so
        // it is expected as the two characters \0. Only the first one is replaced, and the NUL
        // case has just one.
        if (const std::size_t nul = shown.find('\0'); nul != std::string::npos) {
            shown.replace(nul, 1, "\\0");
        }
        EXPECT_EQ(std::string(e.what()), shown + ": " + c.message);
    }
    EXPECT_EQ(everything_in(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, RefusedTargetTest,
    ::testing::Values(
        RefusedCase{"folder",
                    [](const TempDir& dir) {
                        fs::create_directory(dir / "p.png");
                        // The folder is not empty, so the listing would reveal a save that cleared
                        // or replaced it.
                        write_text(dir / "p.png" / "inside.txt", "kept");
                        return dir / "p.png";
                    },
                    std::make_error_code(std::errc::is_a_directory), "Is a directory"},
        RefusedCase{"link_to_a_folder",
                    [](const TempDir& dir) {
                        fs::create_directory(dir / "real");
                        fs::create_symlink("real", dir / "p.png");
                        return dir / "p.png";
                    },
                    std::make_error_code(std::errc::is_a_directory), "Is a directory"},
        RefusedCase{"fifo",
                    [](const TempDir& dir) {
                        // Opening a FIFO for writing normally blocks until a reader appears, so a
                        // save that merely opened the target would hang instead of failing.
                        EXPECT_EQ(::mkfifo((dir / "p.png").c_str(), 0644), 0);
                        return dir / "p.png";
                    },
                    SaveRefusal::NOT_A_REGULAR_FILE, "Not a regular file"},
        RefusedCase{"link_to_a_fifo",
                    [](const TempDir& dir) {
                        EXPECT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
                        fs::create_symlink("pipe", dir / "p.png");
                        return dir / "p.png";
                    },
                    SaveRefusal::NOT_A_REGULAR_FILE, "Not a regular file"},
        RefusedCase{"dangling_link",
                    [](const TempDir& dir) {
                        fs::create_symlink("later.png", dir / "p.png");
                        return dir / "p.png";
                    },
                    SaveRefusal::DANGLING_LINK, "Not writing through a dangling symbolic link"},
        RefusedCase{"dangling_link_out_of_the_folder",
                    [](const TempDir& dir) {
                        fs::create_directory(dir / "out");
                        fs::create_directory(dir / "elsewhere");
                        // The link leads into a different, existing folder where x.png could be
                        // created. The recursive listing would show that file if the save followed
                        // the link.
                        fs::create_symlink(dir / "elsewhere" / "x.png", dir / "out" / "p.png");
                        return dir / "out" / "p.png";
                    },
                    SaveRefusal::DANGLING_LINK, "Not writing through a dangling symbolic link"},
        RefusedCase{"chain_ending_nowhere",
                    [](const TempDir& dir) {
                        // Here even the folder of the final target is missing, and it is the
                        // second link of the chain that dangles, not the one being saved to.
                        fs::create_symlink("missing/x.png", dir / "middle.png");
                        fs::create_symlink("middle.png", dir / "p.png");
                        return dir / "p.png";
                    },
                    SaveRefusal::DANGLING_LINK, "Not writing through a dangling symbolic link"},
        RefusedCase{"name_holding_a_nul",
                    [](const TempDir& dir) {
                        write_text(dir / "victim.txt", "kept");
                        // System calls take the path up to the first NUL, which here is
                        // victim.txt, so an unchecked save would overwrite that file. The NUL is
                        // built with a count because the literal "\0" would convert to an empty
                        // string.
                        return fs::path((dir / "victim.txt").string() + std::string(1, '\0') +
                                        "_palette_mode.png");
                    },
                    std::make_error_code(std::errc::invalid_argument), "Invalid argument"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Links in a sticky folder everyone may write to (such as /tmp). ---

constexpr uid_t OTHER_USER = 65534;

// One row per combination of folder mode, folder owner and link owner. The test runs as user 0, so
// a 0 in either owner field means the process doing the save.
struct StickyCase {
    const char* name;
    mode_t folder_mode;
    uid_t folder_owner;  // 0: this user, who must be the superuser to hand files to others
    uid_t link_owner;
    bool followed;
};

void PrintTo(const StickyCase& c, std::ostream* out) {
    *out << c.name;
}

class StickyFolderTest : public ::testing::TestWithParam<StickyCase> {};

// The kernel's rule for the links of such a folder: followed only when the link belongs to
// whoever follows it or to the folder's owner; elsewhere every link is followed.
TEST_P(StickyFolderTest, LinkIsFollowedOnlyAsTheKernelWould) {
    const StickyCase& c = GetParam();
    if (::geteuid() != 0) {
        GTEST_SKIP() << "handing a link to another user needs the superuser";
    }
    TempDir dir;
    const fs::path shared = dir / "shared";
    const fs::path secret = dir / "secret.png";
    fs::create_directory(shared);
    // Set explicitly because the mode of a newly created directory is cut down by the umask and
    // does not include the sticky bit.
    ASSERT_EQ(::chmod(shared.c_str(), c.folder_mode), 0);
    // A group of -1 leaves the group unchanged.
    ASSERT_EQ(::chown(shared.c_str(), c.folder_owner, static_cast<gid_t>(-1)), 0);
    write_text(secret, EARLIER);
    fs::create_symlink(secret, shared / "p.png");
    // lchown changes the link itself. chown would follow it and hand over secret.png, leaving the
    // link with the superuser.
    ASSERT_EQ(::lchown((shared / "p.png").c_str(), c.link_owner, static_cast<gid_t>(-1)), 0);

    if (c.followed) {
        PaletteRenderer(48).save(small_palette(), shared / "p.png");
        expect_palette_at(secret, small_palette());
    } else {
        try {
            PaletteRenderer(48).save(small_palette(), shared / "p.png");
            FAIL() << "the save followed another user's link";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code(), std::errc::permission_denied) << e.what();
            // The error names the link that was refused, not the file it leads to.
            EXPECT_EQ(std::string(e.what()), (shared / "p.png").string() + ": Permission denied");
        }
        EXPECT_EQ(text_of(secret), EARLIER);
    }
    // Holds in both outcomes: a followed link must still be a link, and a refused one must not be
    // replaced by a regular file.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(shared / "p.png")));
    EXPECT_EQ(folder_entries(shared), std::vector<std::string>{"p.png"});
    EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"secret.png", "shared"}));
}

// The first row alone is refused: the folder is sticky and writable by all, and the link belongs
// to neither the saver nor the folder's owner. Each other row changes one of these conditions: the
// link's owner matches the folder's, it matches the saver, the sticky bit is gone, or others lack
// the write bit, as in 01775.
INSTANTIATE_TEST_SUITE_P(
    Links, StickyFolderTest,
    ::testing::Values(StickyCase{"another_users_link", 01777, 0, OTHER_USER, false},
                      StickyCase{"the_folder_owners_link", 01777, OTHER_USER, OTHER_USER, true},
                      StickyCase{"this_users_link", 01777, OTHER_USER, 0, true},
                      StickyCase{"not_sticky", 0777, 0, OTHER_USER, true},
                      StickyCase{"sticky_but_not_writable_by_all", 01775, 0, OTHER_USER, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Each link on the way is looked at, not only the first: this user's link leading to another
// user's link in a sticky folder stops there.
TEST(StickyFolderTest, AnotherUsersLinkFurtherOnTheWayIsNotFollowed) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "handing a link to another user needs the superuser";
    }
    TempDir dir;
    const fs::path shared = dir / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    write_text(dir / "secret.png", EARLIER);
    fs::create_symlink(dir / "secret.png", shared / "planted.png");
    ASSERT_EQ(::lchown((shared / "planted.png").c_str(), OTHER_USER, static_cast<gid_t>(-1)), 0);
    // The saver owns this link and it lies outside the shared folder, so only a check at the
    // second hop can stop the save.
    fs::create_symlink(shared / "planted.png", dir / "mine.png");

    try {
        PaletteRenderer(48).save(small_palette(), dir / "mine.png");
        FAIL() << "the save followed another user's link";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::errc::permission_denied) << e.what();
    }
    EXPECT_EQ(text_of(dir / "secret.png"), EARLIER);
}

// --- A killed process leaves nothing behind. ---

TEST(AtomicFileTest, ProcessKilledWhileSavingLeavesOnlyTheEarlierPalette) {
    TempDir dir;
    write_text(dir / "palette.png", EARLIER);
    // A named temporary would outlive SIGKILL, since no clean-up code runs, so the test makes
    // sense only with unnamed ones. The probe object is dropped at once, and the final listing
    // shows that it left no file.
    if (AtomicFile(dir / "probe.png").method() != AtomicFile::Method::UNNAMED_TEMPORARY) {
        GTEST_SKIP() << "this file system has no unnamed temporary files (O_TMPFILE)";
    }
    // Rendered before the fork, so the child does nothing but save. The image is large enough for
    // the cancel callback to be asked at least three times.
    const PaletteImage img = PaletteRenderer(1000).render(wheel_colors(360), true);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int asked = 0;
        // The cancel callback serves as a hook into the middle of the save: its third call kills
        // the child. SIGKILL cannot be caught, so no destructor runs, and the unnamed file
        // vanishes when the kernel closes its descriptor.
        PaletteRenderer(1000).save(img, dir / "palette.png", [&] {
            if (++asked == 3) {
                ::raise(SIGKILL);
            }
            return false;
        });
        ::_exit(0);  // not reached: the save must be killed midway
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A normal exit would mean that the save finished before the third call, and the checks below
    // would prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    EXPECT_EQ(text_of(dir / "palette.png"), EARLIER);
    EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"palette.png"});
}

// --- A folder that takes no new file, for real: a process that may not create files there. ---

TEST(AtomicFileTest, WritableFileInAFolderThatTakesNoNewFileIsWrittenInPlace) {
    TempDir dir;
    const fs::path folder = dir / "locked";
    fs::create_directory(folder);
    write_text(folder / "palette.png", EARLIER);
    const ino_t inode = inode_of(folder / "palette.png");
    // The superuser creates files anywhere; the save runs in a child that gives that up.
    const uid_t user = ::geteuid() == 0 ? 65534 : ::geteuid();
    // The child must own the file to be able to write it, while the folder stays closed to new
    // entries. Without the superuser's rights this hands the file to its present owner and changes
    // nothing.
    ASSERT_EQ(::chown((folder / "palette.png").c_str(), user, static_cast<gid_t>(-1)), 0);
    // Read and search without write: existing files can be opened by name, but no name can be
    // added, removed or renamed.
    fs::permissions(folder, fs::perms(0555));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports through its exit status, because a failed assertion here would be recorded
    // only in its own copy of the test. _exit skips destructors and exit handlers, so the child
    // does not remove the folder the parent still needs.
    if (child == 0) {
        // The group must be given up first: after setuid the process no longer has the right to
        // change it.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(user) != 0)) {
            ::_exit(3);
        }
        if (::open((folder / "other").c_str(), O_WRONLY | O_CREAT, 0644) >= 0) {
            ::_exit(4);  // the folder still takes new files: the case is not exercised
        }
        // No exception may leave this block, or the child would carry on as a second test runner.
        try {
            PaletteRenderer(48).save(small_palette(), folder / "palette.png");
        } catch (...) {
            ::_exit(5);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Restored before the assertions, as a fatal one returns at once and the temporary folder
    // could not be emptied while its subfolder is read-only.
    fs::permissions(folder, fs::perms(0755));
    ASSERT_TRUE(WIFEXITED(status)) << status;
    ASSERT_NE(WEXITSTATUS(status), 3) << "could not give up the superuser's rights";
    ASSERT_NE(WEXITSTATUS(status), 4) << "the folder still takes new files";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save failed";
    expect_palette_at(folder / "palette.png", small_palette());
    EXPECT_EQ(inode_of(folder / "palette.png"), inode) << "not written in place";
    EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"palette.png"});
}

// --- The system calls made to fail on purpose. ---

// A stand-in for the system's calls that logs them and fails those it is told to. Plain
// functions (the seam takes no closures), so its state is one static object.
struct FakeSystem {
    int tmpfile_error = 0;    // open with O_TMPFILE
    int create_error = 0;     // open with O_CREAT
    int overwrite_error = 0;  // open of an existing file for writing
    int file_sync_error = 0;
    int folder_sync_error = 0;
    int rename_error = 0;
    // The calls in the order they were made; the tests compare it as a whole, so an extra, missing
    // or swapped call fails. Steps that do not go through open, sync or rename leave no entry.
    std::vector<std::string> log;
    // Keyed by descriptor, since sync receives nothing else to tell a folder from a file. Each
    // successful open rewrites its entry, because closed descriptor numbers are reused.
    std::map<int, bool> is_folder;

    static FakeSystem& state() {
        static FakeSystem fake;
        return fake;
    }

    // The generic category holds errno values, so the result compares equal to the matching
    // std::errc.
    static std::error_code fail(int error) { return {error, std::generic_category()}; }

    static std::error_code open(const fs::path& path, int flags, int mode, int& fd) {
        FakeSystem& fake = state();
        // On Linux O_TMPFILE contains the O_DIRECTORY bit, so the whole mask must match. Testing
        // for any common bit would take the opening of a folder for an unnamed file.
        const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
        // The unnamed case comes first because such an open also asks for write access. A
        // read-only open, as used for the folder, falls through to 0 and is not made to fail.
        const int error = unnamed              ? fake.tmpfile_error
                          : (flags & O_CREAT)  ? fake.create_error
                          : (flags & O_WRONLY) ? fake.overwrite_error
                                               : 0;
        if (error != 0) {
            fake.log.push_back("refused open");
            return fail(error);
        }
        // Whatever is not told to fail goes to the real system, so the files on disk can be
        // checked as well as the log. A real failure is returned without a log entry.
        const std::error_code result = system_save_calls().open(path, flags, mode, fd);
        if (!result) {
            fake.is_folder[fd] = !unnamed && (flags & O_DIRECTORY) != 0;  // O_TMPFILE has that bit
            fake.log.push_back(unnamed                 ? "open unnamed"
                               : (flags & O_CREAT)     ? "open named"
                               : (flags & O_DIRECTORY) ? "open folder"
                                                       : "open target");
        }
        return result;
    }

    static std::error_code sync(int fd) {
        FakeSystem& fake = state();
        const bool folder = fake.is_folder[fd];
        // Logged before the outcome is decided, so a failing sync still appears; this is why the
        // expected logs of failed saves end with the call that failed.
        fake.log.push_back(folder ? "sync folder" : "sync file");
        const int error = folder ? fake.folder_sync_error : fake.file_sync_error;
        return error != 0 ? fail(error) : system_save_calls().sync(fd);
    }

    static std::error_code rename(const fs::path& from, const fs::path& to) {
        FakeSystem& fake = state();
        fake.log.push_back("rename");
        return fake.rename_error != 0 ? fail(fake.rename_error)
                                      : system_save_calls().rename(from, to);
    }
};

constexpr SaveSystemCalls FAKE_CALLS{FakeSystem::open, FakeSystem::sync, FakeSystem::rename};

struct CallCase {
    const char* name;
    // Copied whole into the shared state, so it also supplies the empty log and descriptor map
    // each case starts with.
    FakeSystem failures;
    int expected_error;  // 0: the save succeeds
    std::vector<std::string> expected_log;
};

void PrintTo(const CallCase& c, std::ostream* out) {
    *out << c.name;
}

class SystemCallTest : public ::testing::TestWithParam<CallCase> {
protected:
    void SetUp() override {
        // Must precede the save, as it clears whatever an earlier case logged. The writes below
        // bypass the fake calls and so leave no entry.
        FakeSystem::state() = GetParam().failures;
        write_text(_dir / "palette.png", EARLIER);
        _inode = inode_of(_dir / "palette.png");
    }
    // Runs after a failed assertion too, so one case's failures cannot leak into the next test.
    void TearDown() override { FakeSystem::state() = {}; }

    TempDir _dir;
    ino_t _inode = 0;
};

TEST_P(SystemCallTest, SaveSucceedsOrLeavesTheEarlierPaletteAndNoTemporary) {
    const CallCase& c = GetParam();
    try {
        PaletteRenderer(48, FAKE_CALLS).save(small_palette(), _dir / "palette.png");
        EXPECT_EQ(c.expected_error, 0) << "the save succeeded";
    } catch (const std::system_error& e) {
        // Only the errno value is compared here; the table states it as a plain number.
        EXPECT_EQ(e.code().value(), c.expected_error) << e.what();
        EXPECT_NE(std::string(e.what()).find((_dir / "palette.png").string()), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(FakeSystem::state().log, c.expected_log);
    // Checked for success and failure alike: a named temporary must be renamed away or removed.
    EXPECT_EQ(folder_entries(_dir.path()), std::vector<std::string>{"palette.png"});
    if (c.expected_error == 0) {
        expect_palette_at(_dir / "palette.png", small_palette());
    } else {
        EXPECT_TRUE(text_of(_dir / "palette.png") == EARLIER) << "the earlier palette changed";
        // The same bytes under another inode would mean that the file had been replaced by a copy.
        EXPECT_EQ(inode_of(_dir / "palette.png"), _inode);
    }
}

// The pointer to member lets a table row name the call to break, as in
// failing(&FakeSystem::rename_error, EIO); the other calls keep 0 and work.
FakeSystem failing(int FakeSystem::*call, int error) {
    FakeSystem fake;
    fake.*call = error;
    return fake;
}

FakeSystem failing(int FakeSystem::*first, int first_error, int FakeSystem::*second,
                   int second_error) {
    FakeSystem fake = failing(first, first_error);
    fake.*second = second_error;
    return fake;
}

// The logs fix the order that makes a save crash-proof: the bytes are flushed before the rename
// gives them the palette's name, and the folder is flushed afterwards so that the rename itself
// lasts. A failed file sync therefore ends the log before any rename. EOPNOTSUPP on the first open
// leads to a second try with a named temporary.
INSTANTIATE_TEST_SUITE_P(
    Calls, SystemCallTest,
    ::testing::Values(
        CallCase{"success_syncs_file_before_rename_and_folder_after",
                 {},
                 0,
                 {"open unnamed", "sync file", "rename", "open folder", "sync folder"}},
        CallCase{"eio_on_file_sync",
                 failing(&FakeSystem::file_sync_error, EIO),
                 EIO,
                 {"open unnamed", "sync file"}},
        CallCase{"enospc_on_file_sync",
                 failing(&FakeSystem::file_sync_error, ENOSPC),
                 ENOSPC,
                 {"open unnamed", "sync file"}},
        CallCase{"eio_on_rename",
                 failing(&FakeSystem::rename_error, EIO),
                 EIO,
                 {"open unnamed", "sync file", "rename"}},
        // The palette is in place once renamed: a folder that cannot be flushed does not undo it.
        CallCase{"eio_on_folder_sync_keeps_the_finished_save",
                 failing(&FakeSystem::folder_sync_error, EIO),
                 0,
                 {"open unnamed", "sync file", "rename", "open folder", "sync folder"}},
        CallCase{
            "file_system_without_unnamed_files",
            failing(&FakeSystem::tmpfile_error, EOPNOTSUPP),
            0,
            {"refused open", "open named", "sync file", "rename", "open folder", "sync folder"}},
        CallCase{"named_temporary_eio_on_file_sync",
                 failing(&FakeSystem::tmpfile_error, EOPNOTSUPP, &FakeSystem::file_sync_error, EIO),
                 EIO,
                 {"refused open", "open named", "sync file"}},
        CallCase{"named_temporary_eio_on_rename",
                 failing(&FakeSystem::tmpfile_error, EOPNOTSUPP, &FakeSystem::rename_error, EIO),
                 EIO,
                 {"refused open", "open named", "sync file", "rename"}},
        CallCase{"folder_takes_no_new_file_and_target_is_read_only",
                 [] {
                     // Three failures are needed and failing takes two at most, so the row is
                     // built by a lambda called on the spot. The three refused opens are the
                     // unnamed file, the named one and the target itself.
                     FakeSystem fake = failing(&FakeSystem::tmpfile_error, EACCES,
                                               &FakeSystem::create_error, EACCES);
                     fake.overwrite_error = EACCES;
                     return fake;
                 }(),
                 EACCES,
                 {"refused open", "refused open", "refused open"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The calls belong to the saves that were given them: no other save uses them.
TEST(SaveCallsTest, OnlyTheSavesGivenOtherCallsUseThem) {
    TempDir dir;
    // As if the folder took no new file.
    FakeSystem::state() =
        failing(&FakeSystem::tmpfile_error, EACCES, &FakeSystem::create_error, EACCES);
    // Uses the system's calls although the fake state says to refuse, so it must succeed and leave
    // the fake log empty.
    PaletteRenderer(48).save(small_palette(), dir / "system.png");
    check_can_save(dir / "probe.png");
    EXPECT_TRUE(FakeSystem::state().log.empty());
    // The target does not exist, so there is no file to write in place and the refusal has to
    // surface.
    EXPECT_THROW(check_can_save(dir / "probe.png", FAKE_CALLS), std::system_error);
    try {
        PaletteRenderer(48, FAKE_CALLS).save(small_palette(), dir / "fake.png");
        ADD_FAILURE() << "the save did not use the calls it was given";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::errc::permission_denied);
    }
    // These tests have no fixture to reset the shared state, so they do it by hand.
    FakeSystem::state() = {};
    expect_palette_at(dir / "system.png", small_palette());
    // Also shows that check_can_save left no probe.png behind.
    EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"system.png"});
}

// The same refusal with a writable target: written in place, through the same file.
TEST(InPlaceSaveTest, FolderThatTakesNoNewFileGetsThePaletteWrittenOverTheTarget) {
    TempDir dir;
    // With a longer old file, forgetting to cut the target to its new length would leave old bytes
    // at the end.
    write_text(dir / "palette.png", std::string(100000, 'x'));  // longer than the palette
    fs::permissions(dir / "palette.png", fs::perms(0640));
    const ino_t inode = inode_of(dir / "palette.png");
    FakeSystem::state() =
        failing(&FakeSystem::tmpfile_error, EACCES, &FakeSystem::create_error, EACCES);
    // Constructing the object is enough to choose the method; its three opens are the first three
    // entries of the log checked below.
    EXPECT_EQ(AtomicFile(dir / "palette.png", FAKE_CALLS).method(), AtomicFile::Method::IN_PLACE);
    PaletteRenderer(48, FAKE_CALLS).save(small_palette(), dir / "palette.png");
    // Three opens for the method query, then the save's own three and its syncs. No rename
    // appears, as the bytes go straight into the target.
    EXPECT_EQ(FakeSystem::state().log,
              (std::vector<std::string>{"refused open", "refused open", "open target",
                                        "refused open", "refused open", "open target", "sync file",
                                        "open folder", "sync folder"}));
    FakeSystem::state() = {};
    expect_palette_at(dir / "palette.png", small_palette());  // and nothing of the old tail
    EXPECT_EQ(inode_of(dir / "palette.png"), inode);
    EXPECT_EQ(permission_bits(dir / "palette.png"), 0640u);
    EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"palette.png"});
}

// Written in place, the target already holds the new bytes when the flush fails: the failure
// is reported all the same, since the palette may not have reached the disc.
TEST(InPlaceSaveTest, FailedFlushIsReported) {
    TempDir dir;
    write_text(dir / "palette.png", EARLIER);
    FakeSystem::state() =
        failing(&FakeSystem::tmpfile_error, EACCES, &FakeSystem::create_error, EACCES);
    // Set after the assignment above, which replaces the whole state and would reset it to 0.
    FakeSystem::state().file_sync_error = EIO;
    try {
        PaletteRenderer(48, FAKE_CALLS).save(small_palette(), dir / "palette.png");
        ADD_FAILURE() << "a failed flush went unreported";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::errc::io_error);
    }
    // The log stops at the failed sync: the folder is not flushed after it.
    EXPECT_EQ(FakeSystem::state().log, (std::vector<std::string>{"refused open", "refused open",
                                                                 "open target", "sync file"}));
    FakeSystem::state() = {};
    EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"palette.png"});
}

TEST(InPlaceSaveTest, CancelLeavesTheTargetUntouched) {
    TempDir dir;
    write_text(dir / "palette.png", EARLIER);
    FakeSystem::state() =
        failing(&FakeSystem::tmpfile_error, EACCES, &FakeSystem::create_error, EACCES);
    // A large image makes the save ask the callback often enough for the third answer to matter.
    const PaletteRenderer renderer(1000, FAKE_CALLS);
    const PaletteImage img = renderer.render(wheel_colors(360), true);
    int asked = 0;
    // When the third call cancels, the target must not yet have been truncated or written, since
    // in place there is no separate earlier copy to return to.
    EXPECT_THROW(renderer.save(img, dir / "palette.png", [&] { return ++asked == 3; }),
                 SaveCancelled);
    FakeSystem::state() = {};
    EXPECT_EQ(text_of(dir / "palette.png"), EARLIER);
    EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"palette.png"});
}

}  // namespace
}  // namespace tondoreel
