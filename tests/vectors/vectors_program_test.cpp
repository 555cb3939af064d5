#include "vectors/vectors.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/picture.h"
#include "vectors/picture_roller.h"
#include "vectors/vector_scenes.h"
#include "vectors_test_support.h"

namespace lanterns::vectors {
namespace {

using testing::offset_of;
using testing::refresh_ticks;

// Keeps the images of chosen refreshes.
class KeepingSink : public machine::LatchSink {
  public:
    explicit KeepingSink(std::set<uint64_t> refreshes) : wanted_(std::move(refreshes)) {}
    void on_latch(const machine::LatchedImage& image, machine::InputPort&) override {
        if (wanted_.count(image.refresh)) kept[image.refresh] = image;
    }
    std::map<uint64_t, machine::LatchedImage> kept;

  private:
    std::set<uint64_t> wanted_;
};

// The clock of a whole run, one image a refresh throughout. The first section
// shows 1840 frames, each in a refresh of its own, at R(0)..R(1839): six
// scenes of 200 frames (the present limiter holds each frame show to the next
// refresh, its pause of 32767 counts, 65534 ticks, being shorter than one),
// six row fills of 100 frames (a retrace wait each) and two checkerboard
// reveals of 20 copies. The roller's 240 + 215 frames follow at
// R(1840)..R(2294); the wipe's 100 steps each pause 1572 ticks and wait for the
// next refresh, ending at R(2394). The final latch after the end comes at
// R(2395), so images R(1)..R(2395) are latched: 2395 of them.
TEST(VectorsProgram, PlaysScenesRollerAndWipeInTheRefreshesTheClockImplies) {
    KeepingSink sink({1, 1840, 1841, 2295, 2395});
    lanterns::testing::TempDir dir;
    dir.write(common::kPictureFileName,
              lanterns::testing::picture_file_bytes(testing::picture_pixel));
    machine::Machine machine(lanterns::testing::program_settings(dir.path()));
    machine.attach_sink(&sink);

    EXPECT_EQ(run_vectors(machine), 0);
    EXPECT_EQ(machine.now_ticks(), refresh_ticks(2394));
    machine.finish();
    EXPECT_EQ(machine.latched_refreshes(), 2395u);
    ASSERT_EQ(sink.kept.size(), 5u);

    // The first scene frame: lines in colour 1 on colour 1, and the sweep
    // line black from the centre down to (160, 199).
    const std::array<uint8_t, 768> scenes = scene_palette();
    const machine::LatchedImage& first = sink.kept[1];
    EXPECT_TRUE(std::equal(scenes.begin(), scenes.end(), first.dac6.begin()));
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            if (x == 160 && y >= 100) continue;
            ASSERT_EQ(first.pixels[offset_of(x, y)], 1) << x << "," << y;
        }
    }
    EXPECT_EQ(first.pixels[offset_of(160, 199)], 0);

    // The last row fill's black frame, already in the picture palette, then
    // the first roller frame.
    const machine::LatchedImage& handed_over = sink.kept[1840];
    EXPECT_TRUE(std::equal(common::kPicturePalette.begin(), common::kPicturePalette.end(),
                           handed_over.dac6.begin()));
    EXPECT_EQ(std::count(handed_over.pixels.begin(), handed_over.pixels.end(), 0), 64000);
    const std::vector<uint8_t> picture = testing::picture_pixels();
    std::vector<uint8_t> roller_frame(65570, 0);
    draw_roller_frame(roller_frame.data(), picture.data(), 0);
    EXPECT_TRUE(std::equal(sink.kept[1841].pixels.begin(), sink.kept[1841].pixels.end(),
                           roller_frame.begin()));

    // The wipe's first step over the last roller frame, and the end.
    draw_roller_frame(roller_frame.data(), picture.data(), 428);
    const machine::LatchedImage& wipe_0 = sink.kept[2295];
    for (const int y : {0, 1, 199}) EXPECT_EQ(wipe_0.pixels[offset_of(100, y)], 0) << y;
    EXPECT_EQ(wipe_0.pixels[offset_of(100, 2)], roller_frame[offset_of(100, 2)]);
    EXPECT_EQ(std::count(sink.kept[2395].pixels.begin(), sink.kept[2395].pixels.end(), 0), 64000);
}

// A key found by any poll of the scenes hands over to the roller, which still
// reads the picture file and only then ends at its own first poll.
TEST(VectorsProgram, AKeyAtAnyPollSkipsToTheRollerWhichEndsAfterReadingThePicture) {
    enum class Dac { untouched, scenes, picture };
    struct Case {
        const char* when;
        uint64_t key_ticks;
        bool with_picture;
        int exit_code;
        uint64_t end_ticks;
        Dac dac;
    };
    const uint64_t wipe_pause = 786 * 2;
    const Case cases[] = {
        {"at the start", 0, true, 0, 0, Dac::untouched},
        {"at the start, no picture", 0, false, 1, 0, Dac::untouched},
        {"in a cube scene frame", refresh_ticks(100) + 1, true, 0, refresh_ticks(101), Dac::scenes},
        {"in a row fill", refresh_ticks(250), true, 0, refresh_ticks(250), Dac::scenes},
        {"in a row fill, no picture", refresh_ticks(250), false, 1, refresh_ticks(250),
         Dac::scenes},
        // The reveal does not poll: the next scene's first frame show does.
        {"in a checkerboard reveal", refresh_ticks(605), true, 0, refresh_ticks(620), Dac::scenes},
        {"in the roller", refresh_ticks(2000), true, 0, refresh_ticks(2000), Dac::picture},
        {"in the wipe", refresh_ticks(2300) + 1, true, 0, refresh_ticks(2300) + wipe_pause,
         Dac::picture},
    };
    const std::array<uint8_t, 768> scenes = scene_palette();
    for (const Case& c : cases) {
        lanterns::testing::TempDir dir;
        if (c.with_picture) {
            dir.write(common::kPictureFileName,
                      lanterns::testing::picture_file_bytes(testing::picture_pixel));
        }
        std::string printed;
        machine::MachineSettings settings =
            lanterns::testing::program_settings(dir.path(), &printed);
        settings.key_press_ticks = {c.key_ticks};
        machine::Machine machine(settings);
        const machine::Dac6 before = machine.vga().dac6();

        EXPECT_EQ(run_vectors(machine), c.exit_code) << c.when;
        EXPECT_EQ(machine.now_ticks(), c.end_ticks) << c.when;
        EXPECT_EQ(printed, c.exit_code == 0 ? "" : "Cannot open file") << c.when;
        if (c.exit_code != 0) continue;  // the failure stop left text mode
        EXPECT_EQ(machine.keys_waiting(), 1u) << c.when;
        const machine::Dac6& dac = machine.vga().dac6();
        switch (c.dac) {
            case Dac::untouched:
                EXPECT_EQ(dac, before) << c.when;
                EXPECT_EQ(std::count(machine.vga_memory(), machine.vga_memory() + 64000, 0), 64000)
                    << "nothing drawn " << c.when;
                break;
            case Dac::scenes:
                EXPECT_TRUE(std::equal(scenes.begin(), scenes.end(), dac.begin())) << c.when;
                break;
            case Dac::picture:
                EXPECT_TRUE(std::equal(common::kPicturePalette.begin(),
                                       common::kPicturePalette.end(), dac.begin()))
                    << c.when;
                break;
        }
    }
}

}  // namespace
}  // namespace lanterns::vectors
