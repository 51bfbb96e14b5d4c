/*
 * Pins down where a palette is saved: output_file_name turns a video path and a profile into a
 * file name, and output_path_for puts that name into a folder. Two tables of cases run through one
 * comparison each, and two plain tests cover the profile names and long stems. The tests create no
 * files; names and paths are compared as text.
 */
#include "core/naming/output_name.h"

#include <gtest/gtest.h>

#include <optional>

namespace tondoreel {
namespace {

struct NameCase {
    const char* video;
    ProfileType profile;
    const char* expected;
};

class OutputFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(OutputFileNameTest, StemThenPaletteThenProfileInLowerCase) {
    const NameCase& c = GetParam();
    EXPECT_EQ(output_file_name(c.video, c.profile), c.expected);
}

// Just the last extension goes, so my.clip.mov keeps my.clip, and dots in folder names do not
// count. A dot at the very start begins no extension: .mp4 stays whole, while ..mp4 is cut at its
// second dot. The final dot of "movie." stays too, where std::filesystem's stem() would drop it.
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
                 "Fête 🎬 $x; 'q'_palette_vibrant.png"}));

TEST(OutputFileNameTest, EveryProfileGivesItsLowerCaseName) {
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

TEST(OutputFileNameTest, LongNamesKeepEveryByte) {
    // 240 bytes and the 20 of _palette_vibrant.png make 260, more than the 255 many file systems
    // allow for one name; the function must still not shorten it.
    const std::string stem(240, 'a');
    EXPECT_EQ(output_file_name(stem + ".mp4", ProfileType::VIBRANT), stem + "_palette_vibrant.png");
}

struct PathCase {
    const char* video;
    ProfileType profile;
    // Absent means the folder the video lies in.
    std::optional<const char*> folder;
    const char* expected;
};

class OutputPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(OutputPathTest, ChosenFolderOrTheVideosOwn) {
    const PathCase& c = GetParam();
    const std::optional<std::filesystem::path> folder =
        c.folder ? std::optional<std::filesystem::path>(*c.folder) : std::nullopt;
    // Compared as strings because path equality goes element by element and would accept a doubled
    // slash.
    EXPECT_EQ(output_path_for(c.video, c.profile, folder).string(), c.expected);
}

// A bare video name gives a bare palette name, with no "./" in front. The slash ending
// /videos/Trip.mov/ does not make Trip.mov the folder: the palette lands beside it in /videos.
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
        PathCase{"Movie.mkv", ProfileType::HIGHLIGHT, "rel", "rel/Movie_palette_highlight.png"}));

}  // namespace
}  // namespace tondoreel
