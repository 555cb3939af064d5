// `lanterns ... --record FILE`: what the runner does with a recording, from
// the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "support/test_support.h"
#include "video_probe.h"

namespace lanterns::frontend {
namespace {

namespace fs = std::filesystem;

TEST(RecordingRunner, BadOutputIsRefusedBeforeAnythingRuns) {
    testing::TempDir dir;
    fs::create_directory(dir.path() / "folder.mp4");
    struct Case {
        std::string arguments;
        std::string named;
    };
    const Case cases[] = {
        {"show --record " + (dir.path() / "show.avi").string(), "show.avi"},
        {"show --record " + (dir.path() / "no-extension").string(), "no-extension"},
        {"show --record " + (dir.path() / "absent" / "show.mp4").string(), "absent"},
        {"show --record " + (dir.path() / "folder.mp4").string(), "folder.mp4"},
    };
    for (const Case& c : cases) {
        std::string output;
        EXPECT_EQ(testing::run_lanterns(c.arguments, &output), 2) << c.arguments;
        EXPECT_NE(output.find(c.named), std::string::npos) << c.arguments << ": " << output;
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    }
    // Nothing was written: only the folder made above is there.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// The largest difference between a decoded 4:2:0 frame and the image, at
// the centre of each 5x6 block whose pixel has the colour of every pixel up
// to two away (the encoder's smoothing of sharp edges, chroma above all,
// reaches that far).
struct FlatPlaces {
    int count = 0;
    double worst_error = 0;
};
FlatPlaces compare_flat_places(const std::vector<uint8_t>& yuv,
                               const machine::LatchedImage& image) {
    constexpr int kWidth = 1600;
    constexpr int kHeight = 1200;
    const uint8_t* cb = yuv.data() + kWidth * kHeight;
    const uint8_t* cr = cb + kWidth * kHeight / 4;
    FlatPlaces places;
    for (int py = 2; py < 198; ++py) {
        for (int px = 2; px < 318; ++px) {
            const uint8_t index = image.pixels[py * 320 + px];
            bool flat = true;
            for (int dy = -2; dy <= 2; ++dy) {
                for (int dx = -2; dx <= 2; ++dx)
                    flat &= image.pixels[(py + dy) * 320 + px + dx] == index;
            }
            if (!flat) continue;
            ++places.count;
            const int x = px * 5 + 2;
            const int y = py * 6 + 2;
            const int chroma = (y / 2) * (kWidth / 2) + x / 2;
            const double luma = (yuv[y * kWidth + x] - 16) * 255.0 / 219;
            const double u = (cb[chroma] - 128) * 255.0 / 224;
            const double v = (cr[chroma] - 128) * 255.0 / 224;
            const double rgb[3] = {luma + 1.5748 * v, luma - 0.1873 * u - 0.4681 * v,
                                   luma + 1.8556 * u};
            for (int c = 0; c < 3; ++c) {
                const double shown = machine::dac6_to_rgb8(image.dac6[index * 3 + c]);
                places.worst_error = std::max(places.worst_error, std::abs(rgb[c] - shown));
            }
        }
    }
    return places;
}

TEST(RecordingRunner, RecordsEveryRefreshOfAShortRun) {
    testing::TempDir dir;
    dir.write("LANTERNS.05H", testing::picture_file_bytes(testing::block_picture_pixel));
    const fs::path file = dir.path() / "short.mp4";
    std::string output;
    ASSERT_EQ(testing::run_lanterns("run lenses --key-at 1 --data " + dir.path().string() +
                                        " --record " + file.string(),
                                    &output),
              0)
        << output;
    // Not a terminal: the summary line alone, no bar.
    EXPECT_NE(output.find("recorded"), std::string::npos) << output;
    EXPECT_NE(output.find(file.string()), std::string::npos) << output;
    EXPECT_EQ(output.find('\r'), std::string::npos) << output;

    const std::vector<machine::LatchedImage> images = testing::lenses_images(dir.path(), 1.0);
    std::map<std::string, std::string> stream = testing::probe_video(file);
    EXPECT_EQ(stream["nb_read_frames"], std::to_string(images.size()));
    EXPECT_EQ(stream["r_frame_rate"], "125875/1796");
    EXPECT_EQ(stream["width"] + "x" + stream["height"], "1600x1200");
    EXPECT_EQ(stream["display_aspect_ratio"], "4:3");
    EXPECT_EQ(stream["pix_fmt"], "yuv420p");

    // The last image of mode 13h: the run's own picture, as it was latched,
    // within the rounding of the colour conversion (up to 1.64 levels) and
    // what the encoder at its default quality changes in flat places (a few
    // levels more; a wrong frame, palette or level conversion is far off).
    int n = static_cast<int>(images.size()) - 1;
    while (n > 0 && images[n].mode != machine::VideoMode::graphics320x200) --n;
    ASSERT_EQ(images[n].mode, machine::VideoMode::graphics320x200);
    const std::vector<uint8_t> yuv = testing::decode_frame(file, n, "yuv420p");
    ASSERT_EQ(yuv.size(), size_t{1600 * 1200 * 3 / 2});
    const FlatPlaces places = compare_flat_places(yuv, images[n]);
    EXPECT_GT(places.count, 1000) << "frame " << n;
    EXPECT_LE(places.worst_error, 6.0) << "frame " << n;
}

TEST(RecordingRunner, TheSummaryCountsInWords) {
    testing::TempDir dir;
    const std::string run = "run lenses --data " + std::string(LANTERNS_BIN_DIR) +
                            "/data --record " + (dir.path() / "x.mp4").string() + " ";
    struct Case {
        std::string arguments;
        std::string says;
    };
    // A refresh is 14.3 ms.
    const Case cases[] = {
        {"--to 0.015", "lanterns: recorded 1 refresh (0:00 of the show)"},
        {"--to 0.03", "lanterns: recorded 2 refreshes (0:00 of the show)"},
        {"--fps 60 --to 0.015", "lanterns: recorded 1 frame at 60 fps (0:00 of the show)"},
        {"--fps 60 --to 0.04", "lanterns: recorded 2 frames at 60 fps (0:00 of the show)"},
    };
    for (const Case& c : cases) {
        std::string output;
        EXPECT_EQ(testing::run_lanterns(run + c.arguments, &output), 0) << output;
        EXPECT_EQ(output.rfind(c.says, 0), 0u) << c.arguments << ": " << output;
        // Never "0.1 times faster".
        EXPECT_EQ(output.find(" 0."), std::string::npos) << output;
    }
}

TEST(RecordingRunner, OnATerminalTheBarCountsToTheRefreshesRecorded) {
    // `script` gives the run a terminal. The opening waits for the music
    // player, so a total worked out on a machine set up otherwise is wrong;
    // a clip's bar counts the clip's refreshes only.
    testing::TempDir dir;
    const fs::path file = dir.path() / "bar.mp4";
    for (const std::string clip : {"", " --from 0.5 --to 1.5"}) {
        std::string output;
        ASSERT_EQ(testing::run_command("script -qec '" LANTERNS_BIN_DIR
                                       "/lanterns run opening --key-at 2" +
                                           clip + " --record " + file.string() + "' /dev/null",
                                       &output),
                  0)
            << output;
        const size_t summary = output.find("recorded ");
        ASSERT_NE(summary, std::string::npos) << output;
        const std::string frames =
            output.substr(summary + 9, output.find(' ', summary + 9) - summary - 9);
        EXPECT_NE(output.find("] 100%  " + frames + "/" + frames + " refreshes"), std::string::npos)
            << output;
        EXPECT_NE(output.find("\r"), std::string::npos) << output;
        EXPECT_EQ(testing::probe_video(file)["nb_read_frames"], frames) << clip;
        // Refreshes 35 (0.499 s) to 105 (1.498 s) are on screen in the clip.
        if (!clip.empty()) {
            EXPECT_EQ(frames, "71");
        }
    }
}

}  // namespace
}  // namespace lanterns::frontend
