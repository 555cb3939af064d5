// Golden runs: each program played headless on fixed inputs yields one line
// "refresh sha1" per distinct latched image; the lists checked in under
// expected/ catch any drift in any frame. After a deliberate change of the
// pictures, rewrite them with LANTERNS_UPDATE_GOLDEN=1 and review the diff.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "present/digest_log.h"
#include "run/run_builder.h"
#include "support/test_support.h"

namespace lanterns::golden {
namespace {

namespace fs = std::filesystem;

// A picture with every colour, soft bands and hard edges, so that a fault in
// the tiling, the lenses or the roller's bands shows in many pixels.
uint8_t golden_picture_pixel(int x, int y) {
    return static_cast<uint8_t>((x / 5) * 3 + (y / 7) * 11 + ((x ^ y) & 8));
}

// A stroke script of frames of eight strokes low in the effect window, laid
// so that items meet both passes' start and end offsets; markers pad the
// last bytes before each offset.
std::vector<uint8_t> golden_script_bytes() {
    std::vector<uint8_t> bytes;
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    };
    auto fill_to = [&](size_t end) {
        while (bytes.size() + 82 <= end) {
            for (int i = 0; i < 8; ++i) {
                const uint32_t offset = (150 + next(40)) * 320 + 70 + next(120);
                const uint8_t record[8] = {
                    static_cast<uint8_t>(offset),          static_cast<uint8_t>(offset >> 8),
                    static_cast<uint8_t>(10 + next(50)),   static_cast<uint8_t>(next(3)),
                    static_cast<uint8_t>(next(256)),       static_cast<uint8_t>(1 + next(200)),
                    static_cast<uint8_t>(100 + next(150)), static_cast<uint8_t>(next(2))};
                bytes.insert(bytes.end(), record, record + 8);
            }
            bytes.insert(bytes.end(), {0xFF, 0xFF});
        }
        while (bytes.size() < end) bytes.insert(bytes.end(), {0xFF, 0xFF});
    };
    fill_to(986);
    fill_to(135220);
    fill_to(324102);
    bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

// The program alone, as the runner plays it headless with the silent song.
std::vector<std::string> play(const std::string& program, const fs::path& data) {
    run::RunBuilder run(
        {.programs = {run::find_program(program)}, .machine = {.current_directory = data}},
        nullptr);
    present::DigestLog log;
    run.attach(run::Phase::observes, &log);
    EXPECT_EQ(run.play().exit_code, 0) << program;
    return log.lines();
}

std::vector<std::string> read_lines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class GoldenRun : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenRun, DigestsMatchTheCheckedInList) {
    const std::string program = GetParam();
    testing::TempDir data;
    data.write("LANTERNS.05H", testing::picture_file_bytes(golden_picture_pixel));
    data.write("LANTERNS.04H", golden_script_bytes());
    const std::vector<std::string> lines = play(program, data.path());
    const fs::path expected_file =
        fs::path(LANTERNS_SOURCE_DIR) / "tests/golden/expected" / (program + ".sha1");
    if (std::getenv("LANTERNS_UPDATE_GOLDEN") != nullptr) {
        std::ofstream out(expected_file);
        for (const std::string& line : lines) out << line << "\n";
        GTEST_SKIP() << "rewrote " << expected_file;
    }
    const std::vector<std::string> expected = read_lines(expected_file);
    ASSERT_FALSE(expected.empty()) << "no golden list at " << expected_file;
    ASSERT_EQ(lines.size(), expected.size()) << program;
    for (size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(lines[i], expected[i]) << program << ": first difference at image " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, GoldenRun,
                         ::testing::Values("opening", "lenses", "vectors", "strokes", "closing"));

}  // namespace
}  // namespace lanterns::golden
