/*
 * Checks which names count as videos by their extension, and when two paths are the same once
 * their text is normalised. Tables of cases feed the parameterised tests, and each case's strings
 * become its test name through case_name. Where a test passes POSIX or WINDOWS rules itself, it
 * expects the same answer on every system. The Native tests call the overloads without rules
 * instead and pick the expected value by ON_WINDOWS. Only the symbolic link test creates anything
 * on disc.
 */
#include "core/naming/video_extensions.h"

#include <gtest/gtest.h>

#include <system_error>

#include "case_name.h"
#include "core/naming/path_bytes.h"
#include "temp_dir.h"

namespace tondoreel {
namespace {

// The two sets differ in both flags, and no mixed combination is tested. Passing them explicitly
// lets the Windows rules run on other systems too.
const PathRules POSIX{false, false};
const PathRules WINDOWS{true, true};

#ifdef _WIN32
// A constant rather than an #ifdef inside the tests, so both branches are compiled on each system
// and neither can rot unnoticed.
constexpr bool ON_WINDOWS = true;
#else
constexpr bool ON_WINDOWS = false;
#endif

// There is one expected value for all systems, so the table keeps to forward slashes. Paths with
// backslashes, which systems read differently, belong in NativeExtensionCase.
struct ExtensionCase {
    const char* path;
    bool supported;
};

class ExtensionTest : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(ExtensionTest, LastExtensionInAnyCaseAmongTheEight) {
    const ExtensionCase& c = GetParam();
    EXPECT_EQ(has_supported_extension(std::filesystem::path(c.path)), c.supported);
}

// Only the last extension counts: archive.mp4.zip is a .zip. A name that is nothing but .mp4 is a
// hidden file without an extension, while .hidden.mkv has one. A trailing slash is ignored, so
// Trip.mov/ passes, but a trailing space or dot belongs to the name and makes it fail.
INSTANTIATE_TEST_SUITE_P(
    Names, ExtensionTest,
    ::testing::Values(ExtensionCase{"clip.MOV", true}, ExtensionCase{"a.mp4", true},
                      ExtensionCase{"a.avi", true}, ExtensionCase{"a.mkv", true},
                      ExtensionCase{"a.mov", true}, ExtensionCase{"a.wmv", true},
                      ExtensionCase{"a.flv", true}, ExtensionCase{"a.WebM", true},
                      ExtensionCase{"a.M4V", true}, ExtensionCase{"/videos/x y/My.Clip.Mp4", true},
                      ExtensionCase{".hidden.mkv", true}, ExtensionCase{"Trip.mov/", true},
                      ExtensionCase{"archive.mp4.zip", false}, ExtensionCase{".mp4", false},
                      ExtensionCase{"/videos/.mp4", false}, ExtensionCase{"movie.mp4.", false},
                      ExtensionCase{"movie", false}, ExtensionCase{"/videos.mp4/movie", false},
                      ExtensionCase{"movie.mp4 ", false}, ExtensionCase{"movie.mpeg", false},
                      ExtensionCase{"movie.mp", false}, ExtensionCase{"mp4", false},
                      ExtensionCase{"", false}, ExtensionCase{"/", false}),
    [](const auto& info) { return case_name(info.param.path); });

TEST(ExtensionTest, BackslashSeparatesOnlyUnderWindowsRules) {
    EXPECT_TRUE(has_supported_extension("C:\\Videos\\clip.MOV", WINDOWS));
    EXPECT_TRUE(has_supported_extension("C:\\Videos\\Trip.mov\\", WINDOWS));
    EXPECT_FALSE(has_supported_extension("C:\\Videos\\Trip.mov\\", POSIX));
    EXPECT_FALSE(has_supported_extension("C:\\Videos.mp4\\clip", WINDOWS));
}

struct SamePathCase {
    const char* a;
    const char* b;
    bool same_posix;
    bool same_windows;
};

class SamePathTest : public ::testing::TestWithParam<SamePathCase> {};

// Each pair is compared in both orders because sameness must be symmetric. A comparison that
// stopped at the end of its first path would accept /a/b.mp4 against /a/b.mp4/x in one order only.
TEST_P(SamePathTest, ComponentsAfterLexicalNormalisation) {
    const SamePathCase& c = GetParam();
    EXPECT_EQ(same_path(c.a, c.b, POSIX), c.same_posix) << "POSIX rules";
    EXPECT_EQ(same_path(c.b, c.a, POSIX), c.same_posix) << "POSIX rules, swapped";
    EXPECT_EQ(same_path(c.a, c.b, WINDOWS), c.same_windows) << "Windows rules";
    EXPECT_EQ(same_path(c.b, c.a, WINDOWS), c.same_windows) << "Windows rules, swapped";
}

// Dots and doubled slashes are dropped, but .. is kept: if b were a symbolic link, b/.. could lead
// elsewhere. Two leading slashes begin a server name under Windows rules, so //a/b equals /a/b
// only under POSIX. C:Videos is relative to the current folder of drive C, unlike C:/Videos.
INSTANTIATE_TEST_SUITE_P(
    Pairs, SamePathTest,
    ::testing::Values(
        SamePathCase{"/a/b/c.mp4", "/a/b/c.mp4", true, true},
        SamePathCase{"/a//b/./c.mp4", "/a/b/c.mp4", true, true},
        SamePathCase{"/a/b/", "/a/b", true, true}, SamePathCase{"./a.mp4", "a.mp4", true, true},
        SamePathCase{"/a/b/../b/c.mp4", "/a/b/c.mp4", false, false},
        SamePathCase{"a/b.mp4", "/a/b.mp4", false, false},
        SamePathCase{"/a/b.mp4", "/a/b.mp4/x", false, false},
        SamePathCase{"/A/B.mp4", "/a/b.mp4", false, true},
        SamePathCase{"C:/Videos/A.mp4", "c:/videos/a.MP4", false, true},
        SamePathCase{"C:\\Videos\\A.mp4", "C:/Videos/A.mp4", false, true},
        SamePathCase{"C:Videos/a.mp4", "C:/Videos/a.mp4", false, false},
        SamePathCase{"\\\\server\\share\\a.mp4", "\\server\\share\\a.mp4", false, false},
        SamePathCase{"//a/b", "/a/b", true, false}, SamePathCase{"", ".", true, true}),
    [](const auto& info) { return case_name(info.param.a) + "_vs_" + case_name(info.param.b); });

// The rules of the system the program runs on apply to its own paths: Windows' backslashes,
// drive letters and letter case there, and case-sensitive slashes-only names elsewhere.
struct NativeCase {
    const char* a;
    const char* b;
    bool same_on_windows;
    bool same_elsewhere;
};

class NativeSamePathTest : public ::testing::TestWithParam<NativeCase> {};

TEST_P(NativeSamePathTest, RulesOfThisSystem) {
    const NativeCase& c = GetParam();
    const bool expected = ON_WINDOWS ? c.same_on_windows : c.same_elsewhere;
    EXPECT_EQ(same_path(path_from_bytes(c.a), path_from_bytes(c.b)), expected);
    EXPECT_EQ(same_path(path_from_bytes(c.b), path_from_bytes(c.a)), expected);
}

// The server path differs from /server/share/a.mp4 on both kinds of system, for different reasons:
// Windows sees a network root against a plain one, and elsewhere the backslashes make it a single
// relative name.
INSTANTIATE_TEST_SUITE_P(
    Pairs, NativeSamePathTest,
    ::testing::Values(NativeCase{"/v//clips/./a.mp4", "/v/clips/a.mp4", true, true},
                      NativeCase{"/v/A.mp4", "/v/a.mp4", true, false},
                      NativeCase{"C:\\Videos\\Trip.MOV", "c:/videos/trip.mov", true, false},
                      NativeCase{"v\\a.mp4", "v/a.mp4", true, false},
                      NativeCase{"\\\\server\\share\\a.mp4", "/server/share/a.mp4", false, false}),
    [](const auto& info) { return case_name(info.param.a) + "_vs_" + case_name(info.param.b); });

struct NativeExtensionCase {
    const char* path;
    bool supported_on_windows;
    bool supported_elsewhere;
};

class NativeExtensionTest : public ::testing::TestWithParam<NativeExtensionCase> {};

TEST_P(NativeExtensionTest, RulesOfThisSystem) {
    const NativeExtensionCase& c = GetParam();
    EXPECT_EQ(has_supported_extension(path_from_bytes(c.path)),
              ON_WINDOWS ? c.supported_on_windows : c.supported_elsewhere);
}

// On Windows x\.mp4 ends in the bare name .mp4, which has no extension. Elsewhere it is one name,
// x\.mp4, with the extension .mp4. D:clip.MKV passes either way, whether D: is a drive or part of
// the name.
INSTANTIATE_TEST_SUITE_P(Names, NativeExtensionTest,
                         ::testing::Values(NativeExtensionCase{"C:\\Videos\\Trip.mov\\", true,
                                                               false},
                                           NativeExtensionCase{"x\\.mp4", false, true},
                                           NativeExtensionCase{"D:clip.MKV", true, true}),
                         [](const auto& info) { return case_name(info.param.path); });

TEST(SamePathTest, SymbolicLinksAreNotFollowed) {
    testing::TempDir dir;
    std::filesystem::create_directory(dir / "real");
    std::error_code error;
    // The error_code overload does not throw on refusal, so the test can tell a skip on Windows
    // from a real failure elsewhere.
    std::filesystem::create_directory_symlink(dir / "real", dir / "link", error);
    if (error && ON_WINDOWS) {
        // Windows lets only administrators and developer mode create symbolic links.
        GTEST_SKIP() << "no symbolic links here: " << error.message();
    }
    ASSERT_FALSE(error) << error.message();
    // Both paths lead to the same folder, so an implementation that resolved links would call them
    // the same. The file a.mp4 is never created: the comparison has to work without it.
    EXPECT_FALSE(same_path(dir / "real" / "a.mp4", dir / "link" / "a.mp4"));
}

}  // namespace
}  // namespace tondoreel
