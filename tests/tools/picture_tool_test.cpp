// `lanterns picture`: images to picture files and back, how an image is
// framed, how close the palette comes to a photograph, and bad input.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cstdio>

#include "common/picture.h"
#include "images/image_files.h"
#include "support/jpeg_writer.h"
#include "support/test_support.h"
#include "tools/picture_mapping.h"
#include "tools/sample/sample_data.h"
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
    const Result<RgbImage> read = images::read_rgb_image(testing::kPhotograph);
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

// The CRC-32 of PNG chunks, over a chunk's type and data.
uint32_t png_crc(const uint8_t* bytes, size_t count) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A small PNG whose IHDR claims `width` x `height`, its checksum mended.
std::vector<uint8_t> png_claiming(uint32_t width, uint32_t height) {
    const std::vector<uint8_t> pixels(8 * 8 * 3, 0x80);
    std::vector<uint8_t> png = *images::encode_png(8, 8, pixels, {});
    // The signature, IHDR's length and type, then its width and height.
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<uint8_t>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
    }
    const uint32_t crc = png_crc(png.data() + 12, 17);
    for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    return png;
}

TEST(PictureTool, BadInputNamesItAndLeavesNothingBehind) {
    lanterns::testing::TempDir dir;
    const fs::path text = dir.write("notes.png", {'h', 'e', 'l', 'l', 'o'});
    // libpng's own error, which it would print on a line of its own.
    std::vector<uint8_t> bad_crc = png_claiming(8, 8);
    bad_crc[bad_crc.size() - 13] ^= 1;  // IDAT's checksum, before IEND
    const fs::path damaged = dir.write("crc.png", bad_crc);
    const fs::path huge = dir.write("huge.png", png_claiming(10000, 10000));
    std::vector<uint8_t> jpeg = lanterns::testing::photograph_sized_jpeg();
    jpeg.resize(jpeg.size() / 2);  // the headers and half the picture, then nothing
    const fs::path cut = dir.write("cut.jpg", jpeg);
    const fs::path fifo = dir.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path dangling = dir.path() / "dangling.png", loop = dir.path() / "loop";
    fs::create_symlink(dir.path() / "gone.png", dangling);
    fs::create_symlink(loop, loop);
    const fs::path picture = testing::built_sample_folder() / "LANTERNS.05H";
    const fs::path out = dir.path() / "out" / "OUT.05H";
    const std::string to_png = "picture --to-png " + picture.string() + " ";
    const std::string long_name = (dir.path() / std::string(300, 'x')).string();
    struct Case {
        std::string arguments;
        std::string named;
        int exit_code;
    };
    const Case cases[] = {
        {"picture " + text.string() + " " + (dir.path() / "A.05H").string(),
         text.string() + ": not a PNG, JPEG, WebP, GIF, BMP or TIFF image", 1},
        {"picture " + cut.string() + " " + (dir.path() / "B.05H").string(),
         cut.string() + ": cannot decode this JPEG image (Premature end of JPEG file)", 1},
        {"picture " + damaged.string() + " " + (dir.path() / "B.05H").string(),
         damaged.string() + ": cannot decode this PNG image (IDAT: CRC error)", 1},
        {"picture " + huge.string() + " " + (dir.path() / "B.05H").string(),
         huge.string() + ": 10000x10000 pixels, larger than an image that is read (16384 a side, "
                         "60 megapixels in all)",
         1},
        {"picture " + (dir.path() / "absent.png").string() + " " + (dir.path() / "C.05H").string(),
         (dir.path() / "absent.png").string() + ": missing (no such file)", 1},
        {"picture " + dangling.string() + " " + (dir.path() / "C.05H").string(),
         dangling.string() + ": missing (a symbolic link to nothing)", 1},
        // Inputs that never end or never come: refused at once, not read.
        {"picture " + fifo.string() + " " + (dir.path() / "D.05H").string(),
         fifo.string() + ": a FIFO, not a regular file", 1},
        {"picture /dev/zero " + (dir.path() / "E.05H").string(),
         "/dev/zero: a character device, not a regular file", 1},
        {"picture --to-png /dev/urandom " + (dir.path() / "e.png").string(),
         "/dev/urandom: a character device, not a regular file", 1},
        {"picture --to-png " + text.string() + " " + (dir.path() / "d.png").string(),
         text.string() + ": not a picture file", 1},
        // An OUT that cannot be made is refused before any work.
        {to_png + out.string(), out.string() + ": cannot write there", 2},
        {to_png + dir.path().string(), dir.path().string() + ": is a folder", 2},
        {to_png + loop.string(), loop.string() + ": cannot follow the link (Too many levels", 2},
        {to_png + long_name, long_name + ": cannot write there (File name too long)", 2},
    };
    for (const Case& c : cases) {
        std::string output;
        EXPECT_EQ(lanterns::testing::run_lanterns(c.arguments, &output), c.exit_code)
            << c.arguments;
        EXPECT_EQ(output.rfind("lanterns picture: " + c.named, 0), 0u) << output;
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    }
    // Only the inputs are there: no output and no temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 7);
    std::string output;
    EXPECT_EQ(lanterns::testing::run_lanterns("picture --fit onlyone", &output), 2);
}

// A JPEG of CMYK inks, as print software writes them, one colour all over.
std::vector<uint8_t> cmyk_jpeg(int width, int height, const std::array<uint8_t, 4>& inks) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < width * height; ++i) {
        for (const uint8_t ink : inks) pixels.push_back(static_cast<uint8_t>(255 - ink));
    }
    return lanterns::testing::encode_jpeg(width, height, 4, pixels, 100);
}

TEST(PictureTool, ACmykJpegIsTurnedIntoRgb) {
    struct Case {
        std::array<uint8_t, 4> inks;
        std::array<int, 3> rgb;
    };
    // No ink is white; full black is black; cyan takes red away, and so on.
    const Case cases[] = {
        {{0, 0, 0, 0}, {255, 255, 255}},
        {{0, 0, 0, 255}, {0, 0, 0}},
        {{255, 0, 0, 0}, {0, 255, 255}},
        {{0, 128, 255, 0}, {255, 127, 0}},
    };
    for (const Case& c : cases) {
        const Result<RgbImage> read =
            images::decode_rgb_image(cmyk_jpeg(16, 8, c.inks), "cmyk.jpg");
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(read->width, 16);
        for (int channel = 0; channel < 3; ++channel) {
            EXPECT_NEAR(read->rgb[static_cast<size_t>(channel)], c.rgb[channel], 3)
                << int(c.inks[0]) << " " << int(c.inks[1]) << " " << int(c.inks[2]) << " "
                << int(c.inks[3]) << " channel " << channel;
        }
    }
}

TEST(PictureTool, ADeviceAsOutIsRefusedAndLeftAlone) {
    const fs::path picture = testing::built_sample_folder() / "LANTERNS.05H";
    std::string output;
    EXPECT_EQ(lanterns::testing::run_lanterns("picture --to-png " + picture.string() + " /dev/null",
                                              &output),
              2)
        << output;
    EXPECT_EQ(fs::status("/dev/null").type(), fs::file_type::character);
}

}  // namespace
}  // namespace lanterns::tools
