// The frame dump of a tiny program: file names, indexed PNGs whose palette is
// the DAC, and equal images skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <vector>

#include "common/frame.h"
#include "common/program.h"
#include "frontend/frame_dump.h"
#include "images/png_file.h"
#include "present/digest_log.h"
#include "present/sha1.h"
#include "support/indexed_png.h"
#include "support/test_support.h"

namespace lanterns::frontend {
namespace {

namespace fs = std::filesystem;

// Shows a frame of colour 1, the same frame again, then colour 2, and makes
// entry 2 pure red; each copy lands in its own refresh.
void tiny_program(common::Host& host) {
    machine::Machine& machine = host.machine();
    uint8_t* frame = host.allocate_block(64000);
    common::fill(frame, 1, 64000);
    common::show_whole_frame(machine, common::frame_view(frame));
    common::show_whole_frame(machine, common::frame_view(frame));
    common::fill(frame, 2, 64000);
    common::show_whole_frame(machine, common::frame_view(frame));
    machine.out8(machine::kPortDacWriteIndex, 2);
    for (const uint8_t level : std::array<uint8_t, 3>{63, 0, 0})
        machine.out8(machine::kPortDacData, level);
    host.end();
}

std::vector<std::string> file_names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FrameDump, WritesEachNewImageAsAnIndexedPngNamedByItsRefresh) {
    testing::TempDir dir;
    machine::Machine machine(testing::program_settings(dir.path()));
    FrameDump dump(dir.path() / "frames");
    fs::create_directories(dir.path() / "frames");
    machine.attach_sink(&dump);
    EXPECT_EQ(common::run_program(machine, tiny_program), 0);
    machine.finish();
    // Latches at R(1) (colour 1), R(2) (colour 1 again: skipped) and the
    // final one at R(3) (colour 2).
    EXPECT_EQ(machine.latched_refreshes(), 3u);
    ASSERT_EQ(file_names(dir.path() / "frames"),
              (std::vector<std::string>{"000001.png", "000003.png"}));

    const auto last = testing::read_indexed_png(dir.path() / "frames" / "000003.png");
    ASSERT_TRUE(last);
    EXPECT_EQ(last->width, 320);
    EXPECT_EQ(last->height, 200);
    EXPECT_TRUE(
        std::all_of(last->pixels.begin(), last->pixels.end(), [](uint8_t p) { return p == 2; }));
    ASSERT_EQ(last->palette.size(), 256u);
    EXPECT_EQ(last->palette[2], (std::array<uint8_t, 3>{255, 0, 0}));
    const machine::Dac6 dac = machine.vga().dac6();
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(last->palette[i][1], machine::dac6_to_rgb8(dac[i * 3 + 1])) << i;
    }
}

TEST(FrameDump, TextModeIsWrittenAsAnRgbRender) {
    testing::TempDir dir;
    machine::LatchedImage image;
    image.mode = machine::VideoMode::text80x25;
    image.text[0].character = 'A';
    ASSERT_TRUE(images::write_png(dir.path() / "text.png", image));
    EXPECT_FALSE(testing::read_indexed_png(dir.path() / "text.png"));  // RGB, not indexed
    EXPECT_GT(fs::file_size(dir.path() / "text.png"), 100u);
}

TEST(DigestLog, KeepsOneLinePerDistinctImage) {
    testing::TempDir dir;
    machine::Machine machine(testing::program_settings(dir.path()));
    present::DigestLog log;
    machine.attach_sink(&log);
    common::run_program(machine, tiny_program);
    machine.finish();
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0].substr(0, 7), "000001 ");
    EXPECT_EQ(log.lines()[0].size(), 7u + 40u);
    EXPECT_NE(log.lines()[0].substr(7), log.lines()[1].substr(7));
}

TEST(Sha1, KnownDigests) {
    present::Sha1 empty;
    EXPECT_EQ(empty.hex_digest(), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    present::Sha1 abc;
    const uint8_t text[] = {'a', 'b', 'c'};
    abc.update(text);
    EXPECT_EQ(abc.hex_digest(), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

// A million "a" (the standard's long vector), handed over in pieces that
// end inside, at and across block boundaries.
TEST(Sha1, TheSameDigestHoweverTheBytesArePieced) {
    const std::vector<uint8_t> text(1000000, 'a');
    for (const size_t piece : {size_t{1}, size_t{63}, size_t{64}, size_t{65}, size_t{4099}}) {
        present::Sha1 sha;
        for (size_t at = 0; at < text.size(); at += piece)
            sha.update({text.data() + at, std::min(piece, text.size() - at)});
        EXPECT_EQ(sha.hex_digest(), "34aa973cd4c4daa4f61eeb2bdbad27316534016f") << piece;
    }
}

}  // namespace
}  // namespace lanterns::frontend
