// The video recorder: one frame per latched refresh at the show's exact rate,
// the picture as a person sees it, and files that are either whole or absent.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <array>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "frontend/recorder/progress_bar.h"
#include "frontend/recorder/video_recorder.h"
#include "machine/run_end.h"
#include "present/bt709.h"
#include "present/text_render.h"
#include "present/video_picture.h"
#include "support/test_support.h"
#include "video_probe.h"

namespace lanterns::frontend {
namespace {

namespace fs = std::filesystem;
using machine::LatchedImage;

constexpr int kWidth = 1600;
constexpr int kHeight = 1200;
constexpr int kTinyFrames = 12;

struct Recorded {
    std::vector<LatchedImage> images;
    uint64_t latched = 0;
    bool finished = false;
    std::string failure;
};

Recorded record_tiny_run(const fs::path& file, const VideoSettings& settings) {
    auto opened = VideoRecorder::open(file, settings);
    EXPECT_TRUE(opened) << opened.error();
    if (!opened) return {};
    std::unique_ptr<VideoRecorder> recorder = std::move(*opened);
    testing::RecordingSink sink;
    machine::Machine machine(testing::program_settings("."));
    machine.attach_sink(recorder.get());
    machine.attach_sink(&sink);
    testing::play_tiny_run(machine, kTinyFrames);
    const Status finished = recorder->finish();
    EXPECT_EQ(recorder->frames(), machine.latched_refreshes());
    return {std::move(sink.images), machine.latched_refreshes(), finished.ok(), finished.error()};
}

// BT.709 limited range back to 8-bit RGB, as a player shows it.
std::array<double, 3> bt709_to_rgb(double y, double cb, double cr) {
    const double luma = (y - 16) * 255 / 219;
    const double u = (cb - 128) * 255 / 224;
    const double v = (cr - 128) * 255 / 224;
    return {luma + 1.5748 * v, luma - 0.1873 * u - 0.4681 * v, luma + 1.8556 * u};
}

// How far a decoded 4:2:0 frame is from the image as a person sees it:
// luma at every frame pixel against the luma of the colour shown there, and
// red, green and blue at the centre of each 5x6 block of mode 13h (where the
// chroma sample covers that pixel alone) against the DAC colour.
struct Distance {
    double luma = 0;
    double rgb = 0;
};
Distance distance(const std::vector<uint8_t>& yuv, const LatchedImage& image) {
    const std::vector<uint8_t> shown = testing::as_shown(image);
    const uint8_t* cb = yuv.data() + kWidth * kHeight;
    const uint8_t* cr = cb + kWidth * kHeight / 4;
    Distance worst;
    for (int i = 0; i < kWidth * kHeight; ++i) {
        const uint8_t* rgb = &shown[i * 3];
        const double luma = 16 + (0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2]) * 219 / 255;
        worst.luma = std::max(worst.luma, std::abs(yuv[i] - luma));
    }
    if (image.mode != machine::VideoMode::graphics320x200) return worst;
    for (int y = 2; y < kHeight; y += 6) {
        for (int x = 2; x < kWidth; x += 5) {
            const int chroma = (y / 2) * (kWidth / 2) + x / 2;
            const auto rgb = bt709_to_rgb(yuv[y * kWidth + x], cb[chroma], cr[chroma]);
            for (int c = 0; c < 3; ++c) {
                worst.rgb = std::max(worst.rgb, std::abs(rgb[c] - shown[(y * kWidth + x) * 3 + c]));
            }
        }
    }
    return worst;
}

TEST(VideoRecorder, OneFramePerRefreshAtTheShowsRateAsAPersonSeesIt) {
    testing::TempDir dir;
    const fs::path file = dir.path() / "tiny.mp4";
    const Recorded recorded = record_tiny_run(file, {.quality = 0});
    ASSERT_TRUE(recorded.finished) << recorded.failure;
    EXPECT_FALSE(fs::exists(file.string() + ".partial"));

    std::map<std::string, std::string> stream = testing::probe_video(file);
    EXPECT_EQ(stream["codec_name"], "h264");
    EXPECT_EQ(stream["nb_read_frames"], std::to_string(recorded.latched));
    EXPECT_EQ(stream["r_frame_rate"], "125875/1796");
    EXPECT_EQ(stream["avg_frame_rate"], "125875/1796");
    EXPECT_EQ(stream["width"], "1600");
    EXPECT_EQ(stream["height"], "1200");
    EXPECT_EQ(stream["sample_aspect_ratio"], "1:1");
    EXPECT_EQ(stream["display_aspect_ratio"], "4:3");
    EXPECT_EQ(stream["pix_fmt"], "yuv420p");
    EXPECT_EQ(stream["color_space"], "bt709");
    EXPECT_EQ(stream["color_range"], "tv");

    // The first and last frames of mode 13h, one of the unchanged refreshes
    // after them and the text screen: right frame, right colours, right way
    // up, every pixel in its place. At quality 0 the encoder keeps every
    // value, so what is left is the rounding of the colour conversion: half
    // a level of luma, and at most 1.64 levels of red, green or blue (half a
    // luma step, 0.58, and half a chroma step, up to 1.06 in blue).
    const int last = static_cast<int>(recorded.images.size()) - 1;
    ASSERT_EQ(recorded.images[last].mode, machine::VideoMode::text80x25);
    for (const int n : {0, kTinyFrames - 1, kTinyFrames + 1, last}) {
        const std::vector<uint8_t> yuv = testing::decode_frame(file, n, "yuv420p");
        ASSERT_EQ(yuv.size(), size_t{kWidth * kHeight * 3 / 2}) << n;
        const Distance worst = distance(yuv, recorded.images[n]);
        EXPECT_LE(worst.luma, 0.5 + 1e-6) << "frame " << n;
        EXPECT_LE(worst.rgb, 1.65) << "frame " << n;
    }
}

TEST(VideoRecorder, LosslessKeepsEveryPixelOfBothModes) {
    testing::TempDir dir;
    const fs::path file = dir.path() / "tiny.mkv";
    const Recorded recorded = record_tiny_run(file, {.lossless = true});
    ASSERT_TRUE(recorded.finished) << recorded.failure;
    std::map<std::string, std::string> stream = testing::probe_video(file);
    EXPECT_EQ(stream["codec_name"], "h264");
    EXPECT_EQ(stream["nb_read_frames"], std::to_string(recorded.latched));
    EXPECT_EQ(stream["width"] + "x" + stream["height"], "1600x1200");

    const int last = static_cast<int>(recorded.images.size()) - 1;
    ASSERT_EQ(recorded.images[last].mode, machine::VideoMode::text80x25);
    for (const int n : {0, kTinyFrames - 1, last}) {
        EXPECT_TRUE(testing::decode_frame(file, n, "rgb24") ==
                    testing::as_shown(recorded.images[n]))
            << "frame " << n;
    }
}

TEST(VideoRecorder, ItsOwnThreadChangesNoByteOfTheFile) {
    testing::TempDir dir;
    std::vector<uint8_t> bytes[2];
    for (const int queue_length : {0, 8}) {
        const fs::path file = dir.path() / ("queue" + std::to_string(queue_length) + ".mp4");
        const Recorded recorded = record_tiny_run(file, {.queue_length = queue_length});
        ASSERT_TRUE(recorded.finished) << recorded.failure;
        std::ifstream in(file, std::ios::binary);
        bytes[queue_length == 0 ? 0 : 1].assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_GT(bytes[0].size(), 1000u);
    EXPECT_TRUE(bytes[0] == bytes[1]);
}

TEST(VideoRecorder, AFailedWriteStopsTheRunAndKeepsNoFile) {
    // A file size limit makes writes fail part way, as a full disk does.
    testing::TempDir dir;
    const fs::path file = dir.path() / "full.mp4";
    auto opened = VideoRecorder::open(file, {});
    ASSERT_TRUE(opened) << opened.error();
    std::unique_ptr<VideoRecorder> recorder = std::move(*opened);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 100000;
    setrlimit(RLIMIT_FSIZE, &small);

    machine::Machine machine(testing::program_settings("."));
    machine.attach_sink(recorder.get());
    int stop_code = -1;
    try {
        testing::play_tiny_run(machine, 200);
    } catch (const machine::RunStopped& stopped) {
        stop_code = stopped.exit_code;
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous_handler);

    EXPECT_EQ(stop_code, 1);
    EXPECT_LT(machine.latched_refreshes(), 200u);
    const Status finished = recorder->finish();
    EXPECT_FALSE(finished);
    EXPECT_NE(finished.error().find("too large"), std::string::npos) << finished.error();
    recorder.reset();
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(VideoPicture, Bt709LimitedRangeOfKnownColours) {
    struct Case {
        std::array<uint8_t, 3> rgb;
        present::Yuv8 yuv;
    };
    const Case cases[] = {
        {{0, 0, 0}, {16, 128, 128}},   {{255, 255, 255}, {235, 128, 128}},
        {{255, 0, 0}, {63, 102, 240}}, {{0, 255, 0}, {173, 42, 26}},
        {{0, 0, 255}, {32, 240, 118}}, {{130, 130, 130}, {128, 128, 128}},
    };
    for (const Case& c : cases) {
        const present::Yuv8 got = present::rgb8_to_bt709(c.rgb[0], c.rgb[1], c.rgb[2]);
        EXPECT_EQ((std::array<int, 3>{got.y, got.cb, got.cr}),
                  (std::array<int, 3>{c.yuv.y, c.yuv.cb, c.yuv.cr}))
            << int(c.rgb[0]) << "," << int(c.rgb[1]) << "," << int(c.rgb[2]);
    }
}

// Every frame pixel of mode 13h at 1600x1200 and its double against the
// pixel under it: luma its colour's, RGB its colour, and each chroma sample
// the mean (rounded once) of the chroma of the 2x2 frame pixels it covers.
TEST(VideoPicture, EveryFramePixelTakesThePixelUnderIt) {
    LatchedImage image;
    image.mode = machine::VideoMode::graphics320x200;
    uint32_t state = 12345;
    const auto next = [&state] { return state = state * 1103515245u + 12345u, state >> 16; };
    // Runs of equal pixels of every length from 1 to 8, and lone ones.
    for (size_t i = 0; i < image.pixels.size();) {
        const uint8_t index = static_cast<uint8_t>(next());
        for (size_t n = next() % 8 + 1; n > 0 && i < image.pixels.size(); --n)
            image.pixels[i++] = index;
    }
    for (uint8_t& level : image.dac6) level = static_cast<uint8_t>(next() % 64);
    for (const int multiple : {1, 2}) {
        const int width = 1600 * multiple, height = 1200 * multiple;
        present::FramePainter painter(width, height);
        std::vector<uint8_t> luma(static_cast<size_t>(width) * height);
        std::vector<uint8_t> cb(luma.size() / 4), cr(luma.size() / 4), rgb(luma.size() * 3);
        painter.paint_yuv420_bt709(image, {luma.data(), width}, {cb.data(), width / 2},
                                   {cr.data(), width / 2});
        painter.paint_rgb24(image, {rgb.data(), width * 3});
        const auto colour = [&](int x, int y) {
            const uint8_t* dac =
                &image.dac6[image.pixels[(y / (6 * multiple)) * 320 + x / (5 * multiple)] * 3];
            return std::array<uint8_t, 3>{machine::dac6_to_rgb8(dac[0]),
                                          machine::dac6_to_rgb8(dac[1]),
                                          machine::dac6_to_rgb8(dac[2])};
        };
        int wrong = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const auto c = colour(x, y);
                const size_t at = static_cast<size_t>(y) * width + x;
                wrong += luma[at] != present::rgb8_to_bt709(c[0], c[1], c[2]).y;
                wrong += !std::equal(c.begin(), c.end(), &rgb[at * 3]);
                if (x % 2 != 0 || y % 2 != 0) continue;
                int32_t sum_cb = 0, sum_cr = 0;
                for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
                    const auto d = colour(x + dx, y + dy);
                    const present::bt709::YuvFixed value =
                        present::bt709::to_fixed(d[0], d[1], d[2]);
                    sum_cb += value.cb;
                    sum_cr += value.cr;
                }
                const size_t chroma = static_cast<size_t>(y / 2) * (width / 2) + x / 2;
                wrong += cb[chroma] != present::bt709::round_fixed(sum_cb, 2);
                wrong += cr[chroma] != present::bt709::round_fixed(sum_cr, 2);
            }
        }
        EXPECT_EQ(wrong, 0) << width << "x" << height;
    }
}

TEST(ProgressBar, LineTellsDoneTotalElapsedAndLeft) {
    EXPECT_EQ(progress_line(0, 0, 0.0), "0 refreshes  0:00 elapsed");
    EXPECT_EQ(progress_line(1234, 0, 61.0), "1234 refreshes  1:01 elapsed");
    EXPECT_EQ(progress_line(350, 700, 5.0),
              "[###############---------------]  50%  350/700 refreshes  0:05 elapsed, 0:05 left");
    EXPECT_EQ(
        progress_line(700, 700, 3725.0),
        "[##############################] 100%  700/700 refreshes  1:02:05 elapsed, 0:00 left");
    EXPECT_EQ(progress_line(7, 700, 1.0).substr(0, 38), "[------------------------------]   1% ");
}

}  // namespace
}  // namespace lanterns::frontend
