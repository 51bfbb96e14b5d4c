/*
 * Checks how the palette image's name and path follow from a video's path, a profile and an
 * optional folder, and how a path is split into its last component and the folder holding it. The
 * cases sit mostly in tables: a row type feeds a parameterised test, and a small function at the
 * end of each table turns the row into the test's name. Where the outcome depends on the system's
 * path rules, a row carries one expectation for Windows and one for elsewhere, and ON_WINDOWS
 * selects between them. The tests share no state, so their order does not matter.
 */
#include "core/naming/output_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "case_name.h"
#include "core/naming/path_bytes.h"

namespace tondoreel {
namespace {

struct NameCase {
    // UTF-8 bytes; the test turns them into a path with path_from_bytes.
    const char* video;
    ProfileType profile;
    const char* expected;
};

class OutputFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(OutputFileNameTest, StemThenPaletteThenProfileInLowerCase) {
    const NameCase& c = GetParam();
    // The name is UTF-8 text on every system; the video's path is made from UTF-8 the way the
    // front ends make it, which on Windows is not how a narrow string literal is read.
    EXPECT_EQ(output_file_name(path_from_bytes(c.video), c.profile), c.expected);
}

// Only the last extension goes: "my.clip.mov" keeps "my.clip". A leading dot alone starts no
// extension, so ".mp4" stays whole, while "..mp4" loses ".mp4" and leaves ".". A final dot stays
// too, as in "movie._palette_average.png". The test's name comes from the video alone and
// GoogleTest needs unique names, so a second row for the same video would clash even with another
// profile.
INSTANTIATE_TEST_SUITE_P(
    Names, OutputFileNameTest,
    ::testing::Values(
        NameCase{"Movie.mp4", ProfileType::VIBRANT, "Movie_palette_vibrant.png"},
        NameCase{"my.clip.mov", ProfileType::DOMINANT, "my.clip_palette_dominant.png"},
        NameCase{".mp4", ProfileType::MEDIAN, ".mp4_palette_median.png"},
        NameCase{"movie.", ProfileType::AVERAGE, "movie._palette_average.png"},
        NameCase{"..mp4", ProfileType::MODE, "._palette_mode.png"},
        NameCase{"Movie", ProfileType::HIGHLIGHT, "Movie_palette_highlight.png"},
        NameCase{"/videos/a/Movie.mkv", ProfileType::AVERAGE, "Movie_palette_average.png"},
        NameCase{"/videos/a.b/Movie", ProfileType::WEIGHTED, "Movie_palette_weighted.png"},
        NameCase{"/videos/Trip.mov/", ProfileType::VIBRANT, "Trip_palette_vibrant.png"},
        NameCase{"CLIP.MP4", ProfileType::MODE, "CLIP_palette_mode.png"},
        NameCase{"Fête 🎬 $x; 'q'.webm", ProfileType::VIBRANT,
                 "Fête 🎬 $x; 'q'_palette_vibrant.png"}),
    [](const auto& info) { return case_name(info.param.video); });

// The table above registers as "Names/OutputFileNameTest", so this plain test can carry the same
// suite name without mixing two fixtures in one suite.
TEST(OutputFileNameTest, EveryProfileGivesItsLowerCaseName) {
    // Nothing ties this list to the enum: a new profile needs its row added by hand.
    const std::pair<ProfileType, const char*> expected[] = {
        {ProfileType::AVERAGE, "v_palette_average.png"},
        {ProfileType::MODE, "v_palette_mode.png"},
        {ProfileType::VIBRANT, "v_palette_vibrant.png"},
        {ProfileType::DOMINANT, "v_palette_dominant.png"},
        {ProfileType::MEDIAN, "v_palette_median.png"},
        {ProfileType::HIGHLIGHT, "v_palette_highlight.png"},
        {ProfileType::WEIGHTED, "v_palette_weighted.png"}};
    for (const auto& [profile, name] : expected) {
        EXPECT_EQ(output_file_name("v.avi", profile), name);
    }
}

// 240 letters plus the 20 bytes of "_palette_vibrant.png" make 260, above the 255 bytes many file
// systems allow for one name. The text must still come back whole, neither cut nor shortened.
TEST(OutputFileNameTest, LongNamesKeepEveryByte) {
    const std::string stem(240, 'a');
    EXPECT_EQ(output_file_name(stem + ".mp4", ProfileType::VIBRANT), stem + "_palette_vibrant.png");
}

struct PathCase {
    const char* video;
    ProfileType profile;
    // nullopt puts the palette beside the video.
    std::optional<const char*> folder;
    const char* expected;
};

class OutputPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(OutputPathTest, ChosenFolderOrTheVideosOwn) {
    const PathCase& c = GetParam();
    // The rows of this table are plain ASCII, so narrow strings can become paths directly; a row
    // with other characters would need path_from_bytes, as in the tests around this one.
    const std::optional<std::filesystem::path> folder =
        c.folder ? std::optional<std::filesystem::path>(*c.folder) : std::nullopt;
    // Generic form: Windows joins the name with a backslash, which the table need not spell.
    EXPECT_EQ(output_path_for(c.video, c.profile, folder).generic_string(), c.expected);
}

// A bare "Movie.mp4" gives a bare name with no "./" in front, and a video in the root keeps its
// single slash. "/out" and "/out/" must lead to the same path.
INSTANTIATE_TEST_SUITE_P(
    Paths, OutputPathTest,
    ::testing::Values(
        PathCase{"/videos/a/Movie.mkv", ProfileType::AVERAGE, std::nullopt,
                 "/videos/a/Movie_palette_average.png"},
        PathCase{"Movie.mp4", ProfileType::VIBRANT, std::nullopt, "Movie_palette_vibrant.png"},
        PathCase{"clips/my.clip.mov", ProfileType::DOMINANT, std::nullopt,
                 "clips/my.clip_palette_dominant.png"},
        PathCase{"/Movie.mp4", ProfileType::MODE, std::nullopt, "/Movie_palette_mode.png"},
        PathCase{"/videos/Trip.mov/", ProfileType::MEDIAN, std::nullopt,
                 "/videos/Trip_palette_median.png"},
        PathCase{"/videos/a/Movie.mkv", ProfileType::VIBRANT, "/out",
                 "/out/Movie_palette_vibrant.png"},
        PathCase{"/videos/a/Movie.mkv", ProfileType::VIBRANT, "/out/",
                 "/out/Movie_palette_vibrant.png"},
        PathCase{"Movie.mkv", ProfileType::HIGHLIGHT, "rel", "rel/Movie_palette_highlight.png"}),
    [](const auto& info) {
        // The video is not enough for a unique name here: "/videos/a/Movie.mkv" appears with no
        // folder, with "/out" and with "/out/".
        return case_name(info.param.video) + "_into_" +
               (info.param.folder ? case_name(*info.param.folder) : "its_own_folder");
    });

#ifdef _WIN32
// A constant instead of conditional code in the tests lets both columns of the tables compile on
// every system.
constexpr bool ON_WINDOWS = true;
#else
constexpr bool ON_WINDOWS = false;
#endif

// Backslashes, drive letters and network shares: separators and roots on Windows, where the
// name is joined with a backslash; plain name bytes elsewhere.
struct NativeCase {
    const char* video;
    std::optional<const char*> folder;
    const char* on_windows;
    const char* elsewhere;
};

class NativeOutputPathTest : public ::testing::TestWithParam<NativeCase> {};

TEST_P(NativeOutputPathTest, RulesOfThisSystem) {
    const NativeCase& c = GetParam();
    const std::optional<std::filesystem::path> folder =
        c.folder ? std::optional<std::filesystem::path>(path_from_bytes(*c.folder)) : std::nullopt;
    // Compared as native bytes, not in generic form, so the separator used for joining is checked
    // too.
    EXPECT_EQ(
        path_to_bytes(output_path_for(path_from_bytes(c.video), ProfileType::VIBRANT, folder)),
        ON_WINDOWS ? c.on_windows : c.elsewhere);
}

// Elsewhere a backslash separates nothing. "C:\Videos\Fête.mkv" is then one long name, joined to
// "D:\Out" with a slash. "C:\Videos\Trip.mov\" gives the same text on both sides by different
// routes: Windows ignores the trailing separator, while elsewhere the extension is ".mov\" and
// goes as a whole. "D:/Out/" already ends in a separator, so Windows adds no backslash.
INSTANTIATE_TEST_SUITE_P(
    Paths, NativeOutputPathTest,
    ::testing::Values(
        NativeCase{"C:\\Videos\\Movie.mkv", std::nullopt, "C:\\Videos\\Movie_palette_vibrant.png",
                   "C:\\Videos\\Movie_palette_vibrant.png"},
        NativeCase{"C:\\Videos\\Trip.mov\\", std::nullopt, "C:\\Videos\\Trip_palette_vibrant.png",
                   "C:\\Videos\\Trip_palette_vibrant.png"},
        NativeCase{"C:\\Movie.mp4", std::nullopt, "C:\\Movie_palette_vibrant.png",
                   "C:\\Movie_palette_vibrant.png"},
        NativeCase{"\\\\server\\share\\Movie.mp4", std::nullopt,
                   "\\\\server\\share\\Movie_palette_vibrant.png",
                   "\\\\server\\share\\Movie_palette_vibrant.png"},
        NativeCase{"C:\\Videos\\Fête.mkv", "D:\\Out", "D:\\Out\\Fête_palette_vibrant.png",
                   "D:\\Out/C:\\Videos\\Fête_palette_vibrant.png"},
        NativeCase{"C:/Videos/Movie.mkv", "D:/Out/", "D:/Out/Movie_palette_vibrant.png",
                   "D:/Out/Movie_palette_vibrant.png"}),
    [](const auto& info) {
        return case_name(info.param.video) + "_into_" +
               (info.param.folder ? case_name(*info.param.folder) : "its_own_folder");
    });

// Names read from data: the palette goes directly into the chosen folder whatever the name,
// or nowhere when its last component names no file. Paths in bytes; nullptr: no palette.
struct InsideCase {
    const char* video;
    const char* folder;
    const char* on_windows;
    const char* elsewhere;
};

// GoogleTest finds this through the argument's namespace and uses it to show the row. The expected
// paths are left out; they can be nullptr, which must not be streamed as text.
void PrintTo(const InsideCase& c, std::ostream* out) {
    *out << '"' << c.video << "\" in \"" << c.folder << '"';
}

class OutputPathInsideTest : public ::testing::TestWithParam<InsideCase> {};

TEST_P(OutputPathInsideTest, NeverLeavesTheFolder) {
    const InsideCase& c = GetParam();
    const std::optional<std::filesystem::path> path =
        output_path_inside(path_from_bytes(c.video), ProfileType::MODE, path_from_bytes(c.folder));
    const char* expected = ON_WINDOWS ? c.on_windows : c.elsewhere;
    if (expected == nullptr) {
        // The message is evaluated only when the check fails, which is when path holds a value to
        // dereference.
        EXPECT_FALSE(path) << path_to_bytes(*path);
    } else {
        // ASSERT leaves the test here, so the next line never dereferences an empty optional.
        ASSERT_TRUE(path);
        // Both sides go through the generic form, so the Windows column can be written with
        // forward slashes.
        EXPECT_EQ(std::filesystem::path(*path).generic_string(),
                  std::filesystem::path(path_from_bytes(expected)).generic_string());
    }
}

// "../../x.mp4" keeps only "x", so the steps upwards are dropped. "C:x.mp4" gets no palette on
// Windows, where "C:" is a drive prefix, but elsewhere it is an ordinary name. "x/.." and "x/./"
// end in a component that names no file.
INSTANTIATE_TEST_SUITE_P(
    Paths, OutputPathInsideTest,
    ::testing::Values(
        InsideCase{"clip.mp4", "", "clip_palette_mode.png", "clip_palette_mode.png"},
        InsideCase{"../../x.mp4", "", "x_palette_mode.png", "x_palette_mode.png"},
        InsideCase{"/srv/videos/x.mp4", "out", "out/x_palette_mode.png", "out/x_palette_mode.png"},
        InsideCase{"a/b/Trip.mov/", "out", "out/Trip_palette_mode.png",
                   "out/Trip_palette_mode.png"},
        InsideCase{"/", "out", nullptr, nullptr}, InsideCase{"", "out", nullptr, nullptr},
        InsideCase{".", "out", nullptr, nullptr}, InsideCase{"..", "out", nullptr, nullptr},
        InsideCase{"x/..", "out", nullptr, nullptr}, InsideCase{"x/./", "out", nullptr, nullptr},
        InsideCase{"C:\\Videos\\x.mp4", "out", "out/x_palette_mode.png",
                   "out/C:\\Videos\\x_palette_mode.png"},
        InsideCase{"C:x.mp4", "out", nullptr, "out/C:x_palette_mode.png"},
        InsideCase{"C:\\", "out", nullptr, "out/C:\\_palette_mode.png"},
        InsideCase{"..\\..\\x.mp4", "out", "out/x_palette_mode.png",
                   "out/..\\..\\x_palette_mode.png"}),
    [](const auto& info) {
        return case_name(info.param.video) + "_in_" + case_name(info.param.folder);
    });

TEST(OutputPathInsideTest, NameHoldingANulGetsNoPalette) {
    using namespace std::string_literals;
    // The s suffix keeps the bytes after the NUL; a plain literal would end there. Cut at the NUL
    // by a call that takes C strings, a palette name built from the first entry would read
    // "victim.txt", a different file.
    for (const std::string& video : {"x/victim.txt\0.mp4"s, "x/clip.mov\0.mp4"s, "\0"s}) {
        EXPECT_FALSE(output_path_inside(path_from_bytes(video), ProfileType::MODE, "out"));
    }
}

// The last component and the folder holding it are read the same way everywhere a name is
// needed: the palette's name, its folder, the window's rows and the command's sorting.
struct ComponentCase {
    // Used as the test's name, so it must be unique and made of letters, digits and underscores;
    // the paths themselves hold slashes and stray bytes.
    const char* label;
    std::string path;
    std::string name;
    std::string folder;
};

void PrintTo(const ComponentCase& c, std::ostream* os) {
    *os << c.label;
}

class LastComponentTest : public ::testing::TestWithParam<ComponentCase> {};

TEST_P(LastComponentTest, NameAndFolderIgnoreTrailingSeparators) {
    const ComponentCase& c = GetParam();
    const std::filesystem::path path = path_from_bytes(c.path);
    EXPECT_EQ(path_to_bytes(last_component(path)), c.name);
    EXPECT_EQ(path_to_bytes(folder_of_last_component(path)), c.folder);
}

// Both trailing slashes of "/v/Trip.mov//" are ignored, so the folder is "/v" and not the path
// itself. The root has an empty name but remains its own folder, while a bare name has an empty
// folder.
INSTANTIATE_TEST_SUITE_P(
    Paths, LastComponentTest,
    ::testing::Values(ComponentCase{"File", "/v/Movie.mp4", "Movie.mp4", "/v"},
                      ComponentCase{"FolderWithSeparators", "/v/Trip.mov//", "Trip.mov", "/v"},
                      ComponentCase{"BareName", "clip.avi", "clip.avi", ""},
                      ComponentCase{"Root", "/", "", "/"},
#ifndef _WIN32
                      // Bytes that are not UTF-8, and a newline, are parts of a name like any other
                      ComponentCase{"StrayByteAndNewline", "/v\xff/a\nb\xfe.mp4/", "a\nb\xfe.mp4",
                                    "/v\xff"},
#endif
                      ComponentCase{"Empty", "", "", ""}),
    [](const ::testing::TestParamInfo<ComponentCase>& info) { return info.param.label; });

}  // namespace
}  // namespace tondoreel
