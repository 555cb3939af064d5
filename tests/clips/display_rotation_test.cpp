// A clip stored on its side with a display matrix (as phones write them)
// makes the script of the same clip stored as it shows: each of the eight
// turns is compared with a clip that ffmpeg's filters turned for good.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace lanterns::clips {
namespace {

namespace fs = std::filesystem;
using lanterns::testing::run_command;
using lanterns::testing::run_lanterns;

std::vector<uint8_t> read_bytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

void put_u32(std::vector<uint8_t>& bytes, size_t at, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(bits >> (24 - 8 * i));
}

// The MP4 with the display matrix of its one track replaced by
// {a b 0 / c d 0 / tx ty 1}, each of a..d being -1, 0 or 1, moved as a
// writer moves it so that the picture starts at the origin.
std::vector<uint8_t> with_matrix(std::vector<uint8_t> mp4, std::array<int, 4> abcd, int width,
                                 int height) {
    const char tkhd[] = "tkhd";
    const auto found = std::search(mp4.begin(), mp4.end(), tkhd, tkhd + 4);
    EXPECT_NE(found, mp4.end());
    const auto type = static_cast<size_t>(found - mp4.begin());
    EXPECT_EQ(mp4[type + 4], 0) << "a version 0 track header";
    const size_t matrix = type + 44;  // type, the times, ids, layer and volume
    const auto [a, b, c, d] = abcd;
    const int tx = (a < 0 ? width : 0) + (c < 0 ? height : 0);
    const int ty = (b < 0 ? width : 0) + (d < 0 ? height : 0);
    const int32_t entries[9] = {a << 16, b << 16,  0,        c << 16, d << 16,
                                0,       tx << 16, ty << 16, 1 << 30};
    for (int i = 0; i < 9; ++i) put_u32(mp4, matrix + 4 * i, entries[i]);
    return mp4;
}

TEST(DisplayRotation, EachTurnOfTheMatrixShowsAsTheTurnedClip) {
    const lanterns::testing::TempDir dir;
    const std::string in = dir.path().string() + "/";
    // Lossless and without subsampled colour, so that turning the decoded
    // pixels and decoding pixels turned from them give the same frames.
    const std::string make =
        "ffmpeg -loglevel error -y -f lavfi -i testsrc2=s=160x96:r=25 "
        "-frames:v 12 -c:v libx264 -qp 0 -pix_fmt yuv444p ";
    ASSERT_EQ(run_command(make + in + "stored.mp4"), 0);
    const std::vector<uint8_t> stored = read_bytes(dir.path() / "stored.mp4");
    struct Case {
        std::array<int, 4> abcd;
        std::string filters;
    };
    const Case cases[] = {
        {{0, 1, -1, 0}, "transpose=clock"},
        {{-1, 0, 0, -1}, "hflip,vflip"},
        {{0, -1, 1, 0}, "transpose=cclock"},
        {{-1, 0, 0, 1}, "hflip"},
        {{1, 0, 0, -1}, "vflip"},
        {{0, 1, 1, 0}, "transpose=cclock_flip"},
        {{0, -1, -1, 0}, "transpose=clock_flip"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(run_command("ffmpeg -loglevel error -y -i " + in + "stored.mp4 -vf " + c.filters +
                              " -c:v libx264 -qp 0 " + in + "turned.mp4"),
                  0);
        dir.write("matrix.mp4", with_matrix(stored, c.abcd, 160, 96));
        std::string said, turned_said;
        ASSERT_EQ(run_lanterns("script make --fit --length 1 " + in + "matrix.mp4 " + in + "a.04h",
                               &said),
                  0)
            << said;
        ASSERT_EQ(run_lanterns("script make --fit --length 1 " + in + "turned.mp4 " + in + "b.04h",
                               &turned_said),
                  0)
            << turned_said;
        const bool swaps = c.abcd[1] != 0;
        EXPECT_NE(said.find(swaps ? "video 96x160" : "video 160x96"), std::string::npos)
            << c.filters << ": " << said;
        EXPECT_TRUE(read_bytes(dir.path() / "a.04h") == read_bytes(dir.path() / "b.04h"))
            << c.filters;
    }
    // Without the matrix the clip shows as stored, which differs.
    ASSERT_EQ(run_lanterns("script make --fit --length 1 " + in + "stored.mp4 " + in + "a.04h"), 0);
    EXPECT_FALSE(read_bytes(dir.path() / "a.04h") == read_bytes(dir.path() / "b.04h"));
}

}  // namespace
}  // namespace lanterns::clips
