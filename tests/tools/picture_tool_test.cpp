// `lanterns picture`: images to picture files and back, how an image is
// framed, how close the palette comes to a photograph, and bad input.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>

#include "common/picture.h"
#include "support/test_support.h"
#include "tools/file_output.h"
#include "tools/image_files.h"
#include "tools/picture_mapping.h"
#include "tools/sample_data.h"
#include "tools_test_support.h"

namespace lanterns::tools {
namespace {

namespace fs = std::filesystem;

TEST(PictureTool, PictureToPngAndBackGivesTheSameBytes) {
    lanterns::testing::TempDir dir;
    const fs::path picture = testing::built_sample_folder() / "LANTERNS.05H";
    const fs::path png = dir.path() / "sample.png", back = dir.path() / "BACK.05H";
    std::string output;
    ASSERT_EQ(lanterns::testing::run_lanterns(
                  "picture --to-png " + picture.string() + " " + png.string(), &output),
              0)
        << output;
    ASSERT_EQ(
        lanterns::testing::run_lanterns("picture " + png.string() + " " + back.string(), &output),
        0)
        << output;
    const std::vector<uint8_t> bytes = testing::read_file(back);
    EXPECT_EQ(bytes, testing::read_file(picture));
    EXPECT_NE(output.find("mean colour error 0.0000 per pixel"), std::string::npos) << output;
    EXPECT_TRUE(std::equal(kPictureHeader.begin(), kPictureHeader.end(), bytes.begin()));
}

// A 2:1 image, left half one palette colour and right half another.
RgbImage two_halves(int width, int height) {
    const PaletteColours& palette = picture_palette_colours();
    RgbImage image{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto& colour = palette.rgb8[x < width / 2 ? 200 : 88];
            image.rgb.insert(image.rgb.end(), colour.begin(), colour.end());
        }
    }
    return image;
}

TEST(PictureTool, FillCropsAndFitShowsAllOnColourZero) {
    const RgbImage image = two_halves(64, 32);
    // Fit: scaled by 10 to 640x320, 80 rows of colour 0 above and below.
    const std::vector<uint8_t> fitted = map_to_palette(frame_to_picture(image, Framing::fit), true);
    EXPECT_EQ(fitted[79 * 640 + 100], 0);
    EXPECT_EQ(fitted[80 * 640 + 100], 200);
    EXPECT_EQ(fitted[399 * 640 + 600], 88);
    EXPECT_EQ(fitted[400 * 640 + 600], 0);
    // Fill: scaled by 15 to 960x480 and cropped by 160 columns each side, so
    // the halves still meet in the middle and nothing is colour 0.
    const std::vector<uint8_t> filled =
        map_to_palette(frame_to_picture(image, Framing::fill), true);
    for (int y : {0, 240, 479}) {
        EXPECT_EQ(filled[y * 640 + 0], 200);
        EXPECT_EQ(filled[y * 640 + 300], 200);
        EXPECT_EQ(filled[y * 640 + 340], 88);
        EXPECT_EQ(filled[y * 640 + 639], 88);
    }
}

TEST(PictureTool, PhotographKeepsCloseToItsColours) {
    if (!fs::exists(testing::kPhotograph))
        GTEST_SKIP() << testing::kPhotograph << " is not installed";
    const Result<RgbImage> read = read_rgb_image(testing::kPhotograph);
    ASSERT_TRUE(read) << read.error();
    const LinearImage picture = frame_to_picture(*read, Framing::fill);
    const ColourError plain = mean_colour_error(picture, map_to_palette(picture, false));
    const ColourError diffused = mean_colour_error(picture, map_to_palette(picture, true));
    std::printf("mean Oklab error of %s (%dx%d, filled to 640x480)\n", testing::kPhotograph,
                read->width, read->height);
    std::printf("  %-16s %10s %14s\n", "", "per pixel", "over 3x3");
    std::printf("  %-16s %10.4f %14.4f\n", "nearest colour", plain.per_pixel, plain.over_3x3);
    std::printf("  %-16s %10.4f %14.4f\n", "error diffusion", diffused.per_pixel,
                diffused.over_3x3);
    // Diffusion trades a little error at each pixel for much less over an
    // area, which is what an eye sees.
    EXPECT_LT(diffused.over_3x3, 0.75 * plain.over_3x3);
    EXPECT_LT(diffused.over_3x3, 0.03);
    EXPECT_LT(plain.per_pixel, 0.05);
}

TEST(PictureTool, BadInputNamesItAndLeavesNothingBehind) {
    lanterns::testing::TempDir dir;
    const fs::path text = dir.write("notes.png", {'h', 'e', 'l', 'l', 'o'});
    std::vector<uint8_t> jpeg = testing::read_file(testing::kPhotograph);
    jpeg.resize(std::min<size_t>(jpeg.size(), 600));  // headers, then nothing
    const fs::path cut = dir.write("cut.jpg", jpeg);
    const fs::path picture = testing::built_sample_folder() / "LANTERNS.05H";
    const fs::path out = dir.path() / "out" / "OUT.05H";
    struct Case {
        std::string arguments;
        std::string named;
    };
    const Case cases[] = {
        {"picture " + text.string() + " " + (dir.path() / "A.05H").string(),
         text.string() + ": not a PNG or JPEG"},
        {"picture " + cut.string() + " " + (dir.path() / "B.05H").string(),
         cut.string() + ": cannot decode"},
        {"picture " + (dir.path() / "absent.png").string() + " " + (dir.path() / "C.05H").string(),
         (dir.path() / "absent.png").string() + ": No such file"},
        {"picture --to-png " + text.string() + " " + (dir.path() / "d.png").string(),
         text.string() + ": not a picture file"},
        {"picture --to-png " + picture.string() + " " + out.string(),
         out.string() + ": cannot write"},
        {"picture --to-png " + picture.string() + " " + dir.path().string(),
         dir.path().string() + ": is a folder"},
    };
    for (const Case& c : cases) {
        std::string output;
        EXPECT_EQ(lanterns::testing::run_lanterns(c.arguments, &output), 1) << c.arguments;
        EXPECT_EQ(output.rfind("lanterns picture: " + c.named, 0), 0u) << output;
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    }
    // Only the two inputs are there: no output and no temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
    std::string output;
    EXPECT_EQ(lanterns::testing::run_lanterns("picture --fit onlyone", &output), 2);
}

TEST(PictureTool, WriteThatFailsHalfwayLeavesNoFile) {
    lanterns::testing::TempDir dir;
    // A file size limit makes the write fail once the file has been made,
    // as a full disk would.
    rlimit old_limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old_limit;
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string why = write_file_atomically(dir.path() / "OUT.05H",
                                                  std::vector<uint8_t>(common::kPictureFileBytes));
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(why.rfind((dir.path() / "OUT.05H").string() + ": could not write it whole", 0), 0u)
        << why;
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace lanterns::tools
