// The bundled sample data: the same bytes on every run, a valid script, a
// picture that keeps clear of the seams, and all three programs that read
// them play them to the end.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "common/picture.h"
#include "present/sha1.h"
#include "run/program_table.h"
#include "support/test_support.h"
#include "tools/colour.h"
#include "tools/sample/sample_data.h"
#include "tools/script_check.h"
#include "tools_test_support.h"

namespace lanterns::tools {
namespace {

std::string sha1(const std::vector<uint8_t>& bytes) {
    present::Sha1 hash;
    hash.update(bytes);
    return hash.hex_digest();
}

TEST(SampleData, IsTheSameOnEveryRunAndInTheBuild) {
    const std::vector<uint8_t> picture = make_sample_picture();
    const std::vector<uint8_t> script = make_sample_script();
    EXPECT_EQ(make_sample_picture(), picture);
    EXPECT_EQ(make_sample_script(), script);
    EXPECT_EQ(testing::read_file(testing::built_sample_folder() / "LANTERNS.05H"), picture);
    EXPECT_EQ(testing::read_file(testing::built_sample_folder() / "LANTERNS.04H"), script);
    // Pinned, so that a change of compiler, library or machine that changed
    // a single byte shows here.
    EXPECT_EQ(sha1(picture), "a35776b7bb7cfa8de8d2509098242c8ab55dd776");
    EXPECT_EQ(sha1(script), "8e34071ce32e77366d15352d358111c34c2d3a24");
}

TEST(SampleData, ScriptIsValidAndEveryStrokeTells) {
    const std::vector<uint8_t> script = make_sample_script();
    const ScriptReport report = check_script(script);
    EXPECT_TRUE(report.valid()) << describe(report, "sample");
    // Content fills nearly all of the budget: only a handful of strokes
    // without effect make up the sizes.
    EXPECT_LT(report.walks[0].out_of_reach, 20);
    EXPECT_GT(report.walks[0].strokes, 35000);
    EXPECT_GT(report.playing_seconds(), 25);
}

TEST(SampleData, PictureIsDarkWhereTheProgramsPutTheirSeams) {
    const std::vector<uint8_t> file = make_sample_picture();
    ASSERT_EQ(file.size(), common::kPictureFileBytes);
    const uint8_t* pixels = file.data() + common::kPictureHeaderBytes;
    const PaletteColours& palette = picture_palette_colours();
    // The programs black out columns 0..4 and rows 478, 479. The picture
    // keeps dark things along them, so that the seams cut through no light:
    // a tree trunk and its crown beside the columns, grass above the rows.
    auto lightness = [&](int x, int y) { return palette.oklab[pixels[y * 640 + x]].l; };
    for (int y = 60; y < 478; ++y) {
        for (int x : {5, 6, 638, 639}) EXPECT_LT(lightness(x, y), 0.35) << x << ", " << y;
    }
    double bottom = 0, all = 0;
    for (int x = 0; x < 640; ++x) bottom += lightness(x, 477) / 640;
    for (int i = 0; i < 307200; ++i) all += palette.oklab[pixels[i]].l / 307200;
    EXPECT_LT(bottom, 0.6 * all);
    // And it uses the palette broadly.
    EXPECT_GT(std::set<uint8_t>(pixels, pixels + 307200).size(), 120u);
}

// Keeps what the end-to-end runs need to tell a real play from a stop.
class PlaySummary : public machine::LatchSink {
  public:
    void on_latch(const machine::LatchedImage& image, machine::InputPort&) override {
        ++latches;
        if (have_last_ && last_.same_picture(image)) return;
        last_ = image;
        have_last_ = true;
        ++distinct;
        colours.insert(image.pixels.begin(), image.pixels.end());
    }
    int latches = 0;
    int distinct = 0;
    std::set<uint8_t> colours;

  private:
    machine::LatchedImage last_;
    bool have_last_ = false;
};

TEST(SampleData, PlaysToTheEndInTheProgramsThatReadIt) {
    struct Case {
        const char* program;
        int fewest_refreshes;  // one a frame shown, at least
        int fewest_distinct;
        size_t fewest_colours;
    };
    // lenses: 777 frames and 159 smear steps; vectors: its scenes, 455 roller
    // frames and the wipe; strokes: every frame step of both passes and the
    // ending.
    const int frame_steps = check_script(make_sample_script()).frame_steps();
    const Case cases[] = {{"lenses", 777 + 159, 880, 120},
                          {"vectors", 2300, 2300, 120},
                          {"strokes", frame_steps, frame_steps - 300, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const run::Program* program = run::find_program(c.program);
        ASSERT_NE(program, nullptr);
        std::string printed;
        machine::Machine machine(
            lanterns::testing::program_settings(testing::built_sample_folder(), &printed));
        PlaySummary summary;
        machine.attach_sink(&summary);
        EXPECT_EQ(program->entry(machine), 0);
        machine.finish();
        EXPECT_EQ(printed, "");
        EXPECT_GE(summary.latches, c.fewest_refreshes);
        EXPECT_GE(summary.distinct, c.fewest_distinct);
        EXPECT_GE(summary.colours.size(), c.fewest_colours);
    }
}

TEST(SampleData, RunnerSaysInOneLineWhenItPlaysTheSample) {
    lanterns::testing::TempDir empty;
    std::string output;
    EXPECT_EQ(lanterns::testing::run_lanterns_in(empty.path(), "run lenses --headless --key-at 0.5",
                                                 &output),
              0);
    EXPECT_EQ(output, "lanterns: . has no LANTERNS.05H: playing the bundled sample from " +
                          testing::built_sample_folder().string() + "\n")
        << output;
    // A folder named with --data is the user's: what it lacks fails as on
    // the PC, and the runner names the file.
    EXPECT_EQ(lanterns::testing::run_lanterns(
                  "run lenses --headless --key-at 0.5 --data " + empty.path().string(), &output),
              1);
    EXPECT_EQ(output, "lanterns: lenses: Cannot open file (LANTERNS.05H: no such file in " +
                          empty.path().string() + ")\n")
        << output;
    // A file of its own, even a broken one (and named in lower case), is
    // never replaced by the sample.
    empty.write("lanterns.05h", {1, 2, 3});
    EXPECT_EQ(lanterns::testing::run_lanterns(
                  "run lenses --headless --data " + empty.path().string(), &output),
              1);
    EXPECT_EQ(output.find("sample"), std::string::npos) << output;
    EXPECT_NE(output.find("Cannot open file"), std::string::npos) << output;
}

}  // namespace
}  // namespace lanterns::tools
