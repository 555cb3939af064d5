// Recordings for sharing, from the command line: other frame rates, other
// sizes, and clips of a stretch of virtual time, looked at with ffprobe and
// decoded frames and sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "machine/timing.h"
#include "support/test_support.h"
#include "video_probe.h"

namespace lanterns::frontend {
namespace {

namespace fs = std::filesystem;

constexpr double kRefreshSeconds = 359200.0 / 25175000.0;

double number(const std::string& text) {
    return std::stod(text.empty() ? "nan" : text);
}

TEST(SharingRunner, BadValuesAreRefusedInOneLineAndWriteNothing) {
    testing::TempDir dir;
    const std::string record = " --record " + (dir.path() / "clip.mp4").string();
    struct Case {
        std::string arguments;
        std::string named;
    };
    // The values the parser refuses are tested in-process
    // (tests/run/play_options_test.cpp); a clip is measured against the run.
    const Case cases[] = {
        {"run strokes --fps abc" + record, "abc"},
        {"run strokes --from 1000" + record, "the run ends at"},
        // A key pressed before the clip still counts: it ends lenses at once.
        {"run lenses --key-at 1 --from 2" + record, "the run ends at 1.042 seconds"},
        {"run strokes --frames " + (dir.path() / "frames").string() + " --from 1000", "1000"},
    };
    for (const Case& c : cases) {
        std::string output;
        EXPECT_EQ(testing::run_lanterns(c.arguments, &output), 2) << c.arguments;
        EXPECT_NE(output.find(c.named), std::string::npos) << c.arguments << ": " << output;
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    }
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// Frames a recording from the run's first latch to `to_seconds` has at
// `frames` / `seconds` a second: those whose instant is before the end.
uint64_t frames_until(double to_seconds, uint64_t frames, uint64_t seconds) {
    const uint64_t origin = machine::kTicksPerRefresh * frames;
    const uint64_t end = static_cast<uint64_t>(to_seconds * machine::kDotClockHz) * frames;
    uint64_t n = 0;
    while (origin + n * seconds * machine::kDotClockHz < end) ++n;
    return n;
}

TEST(SharingRunner, EachRateGivesItsFramesAndTheShowsDuration) {
    testing::TempDir dir;
    struct Case {
        std::string fps;
        std::string rate;  // as ffprobe tells it
        uint64_t frames, seconds;
    };
    const Case cases[] = {
        {"70.086", "125875/1796", 125875, 1796},
        {"60", "60/1", 60, 1},
        {"50", "50/1", 50, 1},
        {"30", "30/1", 30, 1},
        {"30000/1001", "30000/1001", 30000, 1001},
    };
    std::vector<float> show_rate_sound;
    for (const Case& c : cases) {
        const fs::path file = dir.path() / "rate.mp4";
        std::string output;
        ASSERT_EQ(testing::run_lanterns(
                      "show --to 1.5 --size 320x240 --fps " + c.fps + " --record " + file.string(),
                      &output),
                  0)
            << output;
        auto video = testing::probe_video(file);
        auto sound = testing::probe_stream(file, "a:0");
        EXPECT_EQ(video["r_frame_rate"], c.rate) << c.fps;
        EXPECT_EQ(video["nb_read_frames"], std::to_string(frames_until(1.5, c.frames, c.seconds)))
            << c.fps;
        // The sound is the show's, unchanged, and the last frame lasts only
        // until the clip's end, so both end there.
        // (MP4 tells a sound stream's length in milliseconds.)
        EXPECT_NEAR(number(sound["duration"]), 1.5 - kRefreshSeconds, 1e-3) << c.fps;
        EXPECT_NEAR(number(video["duration"]), 1.5 - kRefreshSeconds, 1e-4) << c.fps;
        // The very same samples at every rate (the opening's music).
        const std::vector<float> samples = testing::decode_audio(file);
        if (show_rate_sound.empty()) show_rate_sound = samples;
        EXPECT_TRUE(samples == show_rate_sound) << c.fps;
    }
}

TEST(SharingRunner, AtSixtyEachFrameIsTheNewestImageLatchedByItsInstant) {
    testing::TempDir dir;
    dir.write("LANTERNS.05H", testing::picture_file_bytes(testing::block_picture_pixel));
    const fs::path file = dir.path() / "sixty.mkv";
    std::string output;
    ASSERT_EQ(testing::run_lanterns("run lenses --key-at 1 --data " + dir.path().string() +
                                        " --to 0.6 --fps 60 --lossless --record " + file.string(),
                                    &output),
              0)
        << output;
    const std::vector<machine::LatchedImage> images = testing::lenses_images(dir.path(), 1.0);
    int told_apart = 0;
    for (const int n : {0, 5, 6, 7, 13, 20, 33}) {
        // Refresh k is latched at k refreshes; images[k - 1] is its image.
        const double instant = kRefreshSeconds + n / 60.0;
        const size_t k = static_cast<size_t>(std::floor(instant / kRefreshSeconds));
        const std::vector<uint8_t> frame = testing::decode_frame(file, n, "rgb24");
        EXPECT_TRUE(frame == testing::as_shown(images[k - 1])) << "frame " << n;
        if (!images[k].same_picture(images[k - 1])) {
            ++told_apart;
            EXPECT_FALSE(frame == testing::as_shown(images[k])) << "frame " << n;
        }
    }
    EXPECT_GE(told_apart, 4);
}

// Records the start of `lenses` at a size, losslessly; frame 3 as RGB.
std::vector<uint8_t> lossless_frame(const testing::TempDir& dir, const std::string& size,
                                    std::string& output) {
    const fs::path file = dir.path() / ("size-" + size + ".mkv");
    EXPECT_EQ(testing::run_lanterns("run lenses --data " + dir.path().string() +
                                        " --to 0.1 --lossless --size " + size + " --record " +
                                        file.string(),
                                    &output),
              0)
        << output;
    auto video = testing::probe_video(file);
    EXPECT_EQ(video["width"] + "x" + video["height"], size);
    return testing::decode_frame(file, 3, "rgb24");
}

TEST(SharingRunner, SizesAreSharpWithBarsAndExactAtWholeMultiples) {
    testing::TempDir dir;
    dir.write("LANTERNS.05H", testing::picture_file_bytes(testing::block_picture_pixel));
    const std::vector<machine::LatchedImage> images = testing::lenses_images(dir.path(), 1.0);
    const machine::LatchedImage& image = images[3];
    const auto colour = [&image](int px, int py) {
        const uint8_t* dac = &image.dac6[image.pixels[py * 320 + px] * 3];
        return std::array<uint8_t, 3>{machine::dac6_to_rgb8(dac[0]), machine::dac6_to_rgb8(dac[1]),
                                      machine::dac6_to_rgb8(dac[2])};
    };
    std::string output;

    // The exact double: every pixel a block of 10x12, and nothing to say.
    EXPECT_TRUE(lossless_frame(dir, "3200x2400", output) == testing::as_shown(image, 2));
    EXPECT_EQ(output.find("exact block"), std::string::npos) << output;

    // 1440x1080: a prescale by 4x5 (1280x1000), stretched by 1.125 and 1.08.
    // A frame column whose stretch samples (its centre, half a prescaled
    // texel either way) lie in one picture column shows that column exactly,
    // and so for rows: each picture pixel keeps a whole block of its colour.
    const std::vector<uint8_t> hd = lossless_frame(dir, "1440x1080", output);
    EXPECT_NE(output.find("--lossless at 1440x1080"), std::string::npos) << output;
    ASSERT_EQ(hd.size(), size_t{1440 * 1080 * 3});
    const auto whole = [](int i, double stretch, int prescale) {
        const double centre = (i + 0.5) / stretch;  // in prescaled texels
        const int first = static_cast<int>(std::floor(centre - 0.5)) / prescale;
        const int last = static_cast<int>(std::floor(centre + 0.5)) / prescale;
        return first == last && centre > 0.5 ? first : -1;
    };
    std::vector<int> columns_of(320), rows_of(200);
    int checked = 0, wrong = 0;
    for (int y = 0; y < 1080; ++y) {
        const int py = whole(y, 1.08, 5);
        if (py < 0 || py >= 200) continue;
        ++rows_of[py];
        for (int x = 0; x < 1440; ++x) {
            const int px = whole(x, 1.125, 4);
            if (px < 0 || px >= 320) continue;
            ++checked;
            const auto want = colour(px, py);
            wrong += !std::equal(want.begin(), want.end(), &hd[(y * 1440 + x) * 3]);
        }
    }
    for (int x = 0; x < 1440; ++x) {
        const int px = whole(x, 1.125, 4);
        if (px >= 0 && px < 320) ++columns_of[px];
    }
    EXPECT_EQ(wrong, 0) << "of " << checked;
    // Between two picture columns of different colours the smooth fit blends
    // (a plain nearest-neighbour stretch would show one of the two).
    int borders = 0, blended = 0;
    for (int x = 1; x + 1 < 1440; ++x) {
        const int left = whole(x - 1, 1.125, 4), right = whole(x + 1, 1.125, 4);
        if (whole(x, 1.125, 4) >= 0 || left < 0 || right != left + 1 || right >= 320) continue;
        for (int py = 0; py < 200; py += 7) {
            const int y = static_cast<int>((py + 0.5) * 5.4);
            const auto a = colour(left, py), b = colour(right, py);
            if (a == b) continue;
            ++borders;
            const uint8_t* got = &hd[(y * 1440 + x) * 3];
            blended += !std::equal(a.begin(), a.end(), got) && !std::equal(b.begin(), b.end(), got);
        }
    }
    EXPECT_GT(borders, 100);
    EXPECT_GT(blended, borders * 3 / 4);
    EXPECT_GE(*std::min_element(columns_of.begin() + 1, columns_of.end() - 1), 3);
    EXPECT_GE(*std::min_element(rows_of.begin() + 1, rows_of.end() - 1), 4);

    // Not 4:3: the 4:3 picture in the middle, black bars beside it.
    const std::vector<uint8_t> wide = lossless_frame(dir, "1920x1080", output);
    ASSERT_EQ(wide.size(), size_t{1920 * 1080 * 3});
    bool bars_black = true, picture_black = true;
    for (int y = 0; y < 1080; ++y) {
        for (int x = 0; x < 1920; ++x) {
            const uint8_t* pixel = &wide[(y * 1920 + x) * 3];
            const bool black = pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0;
            (x < 240 || x >= 1680 ? bars_black : picture_black) &= black;
        }
    }
    EXPECT_TRUE(bars_black);
    EXPECT_FALSE(picture_black);
    // Its picture is the 1440x1080 one.
    bool same_picture = true;
    for (int y = 0; y < 1080; ++y) {
        same_picture &=
            std::equal(&hd[y * 1440 * 3], &hd[(y + 1) * 1440 * 3], &wide[(y * 1920 + 240) * 3]);
    }
    EXPECT_TRUE(same_picture);
}

TEST(SharingRunner, AClipIsExactlyItsStretchOfTheShow) {
    testing::TempDir dir;
    const fs::path file = dir.path() / "c.mp4";
    std::string output;
    ASSERT_EQ(
        testing::run_lanterns("run strokes --from 10 --to 20 --record " + file.string(), &output),
        0)
        << output;
    auto video = testing::probe_video(file);
    auto sound = testing::probe_stream(file, "a:0");
    EXPECT_EQ(sound["duration"], "10.000000");
    // Frames from 10 s on, one per refresh: 700.86 of them, so 701, the
    // last one cut short at 20 s.
    EXPECT_EQ(video["nb_read_frames"], "701");
    EXPECT_EQ(video["duration"], "10.000000");
    std::string file_duration;
    testing::run_command(
        "ffprobe -v error -show_entries format=duration -of csv=p=0 '" + file.string() + "'",
        &file_duration);
    EXPECT_EQ(file_duration, "10.000000\n");
}

TEST(SharingRunner, AClipsSoundFadesInAndOutOverTenMilliseconds) {
    // The second clip holds the first one's stretch unfaded.
    testing::TempDir dir;
    const fs::path inner = dir.path() / "inner.mkv";
    const fs::path outer = dir.path() / "outer.mkv";
    std::string output;
    for (const auto& [range, file] :
         {std::pair{"--from 30 --to 31", inner}, std::pair{"--from 29 --to 32", outer}}) {
        ASSERT_EQ(testing::run_lanterns("show " + std::string(range) +
                                            " --size 320x240 --lossless --record " + file.string(),
                                        &output),
                  0)
            << output;
    }
    const std::vector<float> clip = testing::decode_audio(inner);
    const std::vector<float> around = testing::decode_audio(outer);
    ASSERT_EQ(clip.size(), size_t{2 * 48000});
    ASSERT_EQ(around.size(), size_t{2 * 3 * 48000});
    constexpr size_t kFade = 480;
    double worst = 0, loudest = 0;
    for (size_t i = 0; i < 48000; ++i) {
        double gain = 1;
        if (i < kFade) gain = static_cast<double>(i) / kFade;
        if (i >= 48000 - kFade) gain = std::min(gain, static_cast<double>(48000 - 1 - i) / kFade);
        for (size_t c = 0; c < 2; ++c) {
            const double unfaded = around[2 * (48000 + i) + c];
            loudest = std::max(loudest, std::abs(unfaded));
            // 24-bit FLAC rounds each sample to 2^-23.
            worst = std::max(worst, std::abs(clip[2 * i + c] - unfaded * gain));
        }
    }
    EXPECT_LT(worst, 1e-6);
    EXPECT_GT(loudest, 0.05);  // there is music to fade
    EXPECT_EQ(clip[0], 0.0f);
    EXPECT_EQ(clip.back(), 0.0f);
}

TEST(SharingRunner, FramesAndScreenshotsKeepToTheClip) {
    testing::TempDir dir;
    const fs::path frames = dir.path() / "frames";
    std::string output;
    ASSERT_EQ(
        testing::run_lanterns(
            "run lenses --headless --frames " + frames.string() + " --from 0.5 --to 1", &output),
        0)
        << output;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(frames)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    // Refreshes 36 (0.514 s) to 70 (0.999 s); the first is written even when
    // it equals the image before the clip.
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "000036.png");
    EXPECT_LE(names.back(), "000070.png");

    // The digests of the same clip: the same refreshes.
    const fs::path digests = dir.path() / "digests.txt";
    ASSERT_EQ(
        testing::run_lanterns(
            "run lenses --headless --digests " + digests.string() + " --from 0.5 --to 1", &output),
        0)
        << output;
    std::ifstream lines(digests);
    std::vector<std::string> refreshes;
    for (std::string line; std::getline(lines, line);)
        refreshes.push_back(line.substr(0, 6) + ".png");
    EXPECT_EQ(refreshes, names);

    ASSERT_EQ(
        testing::run_command("cd '" + dir.path().string() +
                                 "' && " LANTERNS_BIN_DIR
                                 "/lanterns run lenses --headless --screenshot-at 0.2 --from 0.5 "
                                 "--size 1440x1080 2>&1",
                             &output),
        0)
        << output;
    auto shot = testing::probe_video(dir.path() / "lanterns-000036.png");
    EXPECT_EQ(shot["width"] + "x" + shot["height"], "1440x1080") << output;
    EXPECT_EQ(shot["pix_fmt"], "rgb24");
}

}  // namespace
}  // namespace lanterns::frontend
