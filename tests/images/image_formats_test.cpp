// The picture tool's image readers beyond PNG and JPEG: WebP, GIF, BMP and
// TIFF made here with the ffmpeg command give the same pixels as the PNG
// they came from; an EXIF orientation turns the image upright; an embedded
// ICC profile's colours are brought to sRGB.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <array>
#include <cmath>
#include <string>

#include "images/image_files.h"
#include "support/jpeg_writer.h"
#include "support/test_support.h"

namespace lanterns::images {
namespace {

// 6x4 pixels: four colours, each a quadrant but the corner pixel (0, 0).
tools::RgbImage quadrants() {
    const std::array<std::array<uint8_t, 3>, 5> colours = {
        {{200, 30, 40}, {20, 180, 60}, {30, 40, 220}, {250, 250, 250}, {0, 0, 0}}};
    tools::RgbImage image{6, 4, {}};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            const auto& colour = colours[x == 0 && y == 0 ? 4 : (x >= 3) + 2 * (y >= 2)];
            image.rgb.insert(image.rgb.end(), colour.begin(), colour.end());
        }
    }
    return image;
}

std::array<uint8_t, 3> pixel(const tools::RgbImage& image, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * image.width + x) * 3;
    return {image.rgb[at], image.rgb[at + 1], image.rgb[at + 2]};
}

TEST(ImageFormats, WebpGifBmpAndTiffGiveThePixelsOfTheirPng) {
    lanterns::testing::TempDir dir;
    const tools::RgbImage image = quadrants();
    const auto png = encode_png(image.width, image.height, image.rgb, {});
    ASSERT_TRUE(png);
    const std::string source = dir.write("q.png", *png).string();
    // The GIF with a palette of the image's own five colours.
    const std::string exact_palette =
        " -vf 'split[a][b];[a]palettegen[p];[b][p]paletteuse=dither=none'";
    for (const std::string& made : std::vector<std::string>{
             "q.webp -lossless 1", "q.gif" + exact_palette, "q.bmp", "q.tiff"}) {
        const std::string name = made.substr(0, made.find(' '));
        const std::string options = made.substr(name.size());
        ASSERT_EQ(lanterns::testing::run_command("ffmpeg -loglevel error -y -i " + source +
                                                 options + " " + (dir.path() / name).string()),
                  0)
            << made;
        const Result<tools::RgbImage> read = read_rgb_image(dir.path() / name);
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(read->width, 6) << name;
        EXPECT_EQ(read->height, 4) << name;
        EXPECT_EQ(read->rgb, image.rgb) << name;
    }
}

// Bytes spliced in after a JPEG's start marker: a segment of `marker`.
std::vector<uint8_t> with_segment(std::vector<uint8_t> jpeg, uint8_t marker,
                                  const std::vector<uint8_t>& payload) {
    const size_t length = payload.size() + 2;
    std::vector<uint8_t> segment = {0xFF, marker, static_cast<uint8_t>(length >> 8),
                                    static_cast<uint8_t>(length & 0xFF)};
    segment.insert(segment.end(), payload.begin(), payload.end());
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    return jpeg;
}

// EXIF with one tag, the orientation, in big-endian TIFF order.
std::vector<uint8_t> exif_orientation(uint8_t orientation) {
    return {'E',  'x',  'i', 'f', 0, 0, 'M', 'M', 0, 42,          0, 0, 0, 8, 0, 1,
            0x01, 0x12, 0,   3,   0, 0, 0,   1,   0, orientation, 0, 0, 0, 0, 0, 0};
}

TEST(ImageFormats, ExifOrientationTurnsTheImageUpright) {
    // 32x16: the left half red, the right half blue, lossless enough at 100.
    std::vector<uint8_t> rgb;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool left = x < 16;
            rgb.insert(rgb.end(), {static_cast<uint8_t>(left ? 250 : 0), 0,
                                   static_cast<uint8_t>(left ? 0 : 250)});
        }
    }
    const std::vector<uint8_t> jpeg = lanterns::testing::encode_jpeg(32, 16, 3, rgb, 100);
    struct Case {
        uint8_t orientation;
        int width, height;
        std::array<int, 2> red_at;  // a pixel that is red after the turn
        std::array<int, 2> blue_at;
    };
    const Case cases[] = {
        {1, 32, 16, {2, 8}, {29, 8}}, {3, 32, 16, {29, 8}, {2, 8}},  // half a turn
        {6, 16, 32, {8, 2}, {8, 29}},  // stored on its side: a quarter turn clockwise
        {8, 16, 32, {8, 29}, {8, 2}},  // a quarter turn anticlockwise
        {2, 32, 16, {29, 8}, {2, 8}},  // mirrored
        {9, 32, 16, {2, 8}, {29, 8}},  // no such orientation: as stored
    };
    for (const Case& c : cases) {
        const Result<tools::RgbImage> read = decode_rgb_image(
            with_segment(jpeg, 0xE1, exif_orientation(c.orientation)), "photo.jpg");
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(read->width, c.width) << int(c.orientation);
        EXPECT_EQ(read->height, c.height) << int(c.orientation);
        EXPECT_GT(pixel(*read, c.red_at[0], c.red_at[1])[0], 200) << int(c.orientation);
        EXPECT_GT(pixel(*read, c.blue_at[0], c.blue_at[1])[2], 200) << int(c.orientation);
    }
}

// An RGB profile with sRGB's primaries and white but no gamma: level 128 is
// half the light, which sRGB encodes as 188.
std::vector<uint8_t> linear_light_profile() {
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* curves[3] = {linear, linear, linear};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    cmsFreeToneCurve(linear);
    return bytes;
}

std::vector<uint8_t> icc_segment(const std::vector<uint8_t>& profile) {
    // "ICC_PROFILE\0", then this part's number and the count of parts.
    const std::string mark("ICC_PROFILE\0\1\1", 14);
    std::vector<uint8_t> payload(mark.begin(), mark.end());
    payload.resize(mark.size() + profile.size());
    std::copy(profile.begin(), profile.end(), payload.begin() + static_cast<long>(mark.size()));
    return payload;
}

TEST(ImageFormats, EmbeddedProfileColoursBecomeSrgb) {
    const std::vector<uint8_t> grey(16 * 8 * 3, 128);
    const std::vector<uint8_t> jpeg = lanterns::testing::encode_jpeg(16, 8, 3, grey, 100);
    struct Case {
        const char* what;
        std::vector<uint8_t> profile;
        int level;
    };
    const Case cases[] = {
        {"linear light", linear_light_profile(), 188},
        {"a profile that cannot be read", std::vector<uint8_t>(200, 7), 128},
    };
    for (const Case& c : cases) {
        const Result<tools::RgbImage> read =
            decode_rgb_image(with_segment(jpeg, 0xE2, icc_segment(c.profile)), "photo.jpg");
        ASSERT_TRUE(read) << read.error();
        for (int channel = 0; channel < 3; ++channel) {
            EXPECT_NEAR(pixel(*read, 5, 5)[channel], c.level, 2) << c.what;
        }
    }
}

TEST(ImageFormats, LargeOrDamagedFilesAreNamed) {
    // A BMP header of 20000x20000 pixels, and a TIFF with nothing after it.
    std::vector<uint8_t> bmp(54, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    bmp[14] = 40;
    bmp[18] = 0x20, bmp[19] = 0x4E;  // 20000
    bmp[22] = 0x20, bmp[23] = 0x4E;
    const std::vector<uint8_t> tiff = {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0};
    const Result<tools::RgbImage> large = decode_rgb_image(bmp, "big.bmp");
    ASSERT_FALSE(large);
    EXPECT_EQ(large.error(),
              "big.bmp: 20000x20000 pixels, larger than an image that is read (16384 a side, 60 "
              "megapixels in all)");
    const Result<tools::RgbImage> damaged = decode_rgb_image(tiff, "empty.tiff");
    ASSERT_FALSE(damaged);
    EXPECT_EQ(damaged.error().rfind("empty.tiff: cannot decode this TIFF image (", 0), 0u)
        << damaged.error();
}

}  // namespace
}  // namespace lanterns::images
