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

// EXIF with one tag, the orientation, stored as TIFF type `type` (1 byte,
// 3 short, 4 long, 5 rational, 6, 8 and 9 their signed kinds) in either byte
// order.
std::vector<uint8_t> exif_orientation_as(int32_t orientation, uint8_t type, bool little) {
    std::vector<uint8_t> exif = {'E', 'x', 'i', 'f', 0, 0};
    const auto put = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            const int shift = 8 * (little ? i : bytes - 1 - i);
            exif.push_back(static_cast<uint8_t>(value >> shift));
        }
    };
    exif.push_back(little ? 'I' : 'M');
    exif.push_back(little ? 'I' : 'M');
    put(42, 2);
    put(8, 4);    // the first directory
    put(1, 2);    // one entry
    put(274, 2);  // orientation
    put(type, 2);
    put(1, 4);  // one value
    const int size = type == 1 || type == 6 ? 1 : type == 3 || type == 8 ? 2 : 4;
    put(static_cast<uint32_t>(orientation), size);
    for (int i = size; i < 4; ++i) exif.push_back(0);
    put(0, 4);  // no next directory
    return exif;
}

// 32x16: the left half red, the right half blue, lossless enough at 100.
std::vector<uint8_t> red_beside_blue_jpeg() {
    std::vector<uint8_t> rgb;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool left = x < 16;
            rgb.insert(rgb.end(), {static_cast<uint8_t>(left ? 250 : 0), 0,
                                   static_cast<uint8_t>(left ? 0 : 250)});
        }
    }
    return lanterns::testing::encode_jpeg(32, 16, 3, rgb, 100);
}

TEST(ImageFormats, ExifOrientationOfAnyIntegerTypeAndByteOrder) {
    const std::vector<uint8_t> jpeg = red_beside_blue_jpeg();
    struct Case {
        uint8_t type;
        bool little;
        int32_t orientation;
        bool turned;  // a quarter turn clockwise, as 6 asks
    };
    const Case cases[] = {
        {3, false, 6, true},  {3, true, 6, true},   {4, false, 6, true},
        {4, true, 6, true},   {1, false, 6, true},  {9, true, 6, true},
        {8, false, 6, true},  {8, true, -6, false},  // negative: no orientation
        {5, false, 6, false},                        // a rational is no orientation either
    };
    for (const Case& c : cases) {
        const Result<tools::RgbImage> read = decode_rgb_image(
            with_segment(jpeg, 0xE1, exif_orientation_as(c.orientation, c.type, c.little)),
            "photo.jpg");
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(read->width, c.turned ? 16 : 32) << int(c.type) << " " << c.little;
        const auto red = c.turned ? pixel(*read, 8, 2) : pixel(*read, 2, 8);
        EXPECT_GT(red[0], 200) << int(c.type) << " " << c.little;
    }
}

TEST(ImageFormats, ExifOrientationTurnsTheImageUpright) {
    const std::vector<uint8_t> jpeg = red_beside_blue_jpeg();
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

// A CMYK profile whose colours are far from the plain formula's: the black
// ink darkens from L* 70 to 30, the cyan ink turns it red (a* 50), the other
// inks do nothing.
std::vector<uint8_t> odd_cmyk_profile() {
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 4.3);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
    // Two grid points an ink, C slowest; Lab as 16-bit v4 numbers.
    std::vector<cmsUInt16Number> table;
    for (int corner = 0; corner < 16; ++corner) {
        const bool cyan = (corner & 8) != 0, black = (corner & 1) != 0;
        table.push_back(static_cast<cmsUInt16Number>((black ? 30 : 70) * 65535 / 100));
        table.push_back(static_cast<cmsUInt16Number>((128 + (cyan ? 50 : 0)) * 257));
        table.push_back(128 * 257);
    }
    cmsPipeline* lut = cmsPipelineAlloc(nullptr, 4, 3);
    // As a CMYK profile's table is stored: curves, grid, curves (here
    // straight).
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocCLut16bit(nullptr, 2, 4, 3, table.data()));
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsWriteTag(profile, cmsSigAToB0Tag, lut);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsPipelineFree(lut);
    cmsCloseProfile(profile);
    return bytes;
}

// sRGB of a Lab colour, by lcms2.
std::array<uint8_t, 3> srgb_of_lab(double l, double a, double b) {
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform =
        cmsCreateTransform(lab, TYPE_Lab_DBL, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    const cmsCIELab colour{l, a, b};
    std::array<uint8_t, 3> rgb{};
    cmsDoTransform(transform, &colour, rgb.data(), 1);
    cmsDeleteTransform(transform);
    cmsCloseProfile(srgb);
    cmsCloseProfile(lab);
    return rgb;
}

TEST(ImageFormats, ACmykJpegShowsThroughItsOwnProfile) {
    struct Case {
        std::array<uint8_t, 4> inks;
        std::array<uint8_t, 3> profiled;  // through the profile
        std::array<uint8_t, 3> plain;     // without one
    };
    const Case cases[] = {
        // No ink is the paper, which stays white either way (lcms2 keeps
        // white on white, as colour-managed viewers do).
        {{0, 0, 0, 0}, {255, 255, 255}, {255, 255, 255}},
        {{128, 0, 0, 0}, srgb_of_lab(70, 25, 0), {127, 255, 255}},
        {{255, 0, 0, 0}, srgb_of_lab(70, 50, 0), {0, 255, 255}},
        {{0, 0, 0, 255}, srgb_of_lab(30, 0, 0), {0, 0, 0}},
        {{0, 255, 255, 0}, srgb_of_lab(70, 0, 0), {255, 0, 0}},
    };
    for (const Case& c : cases) {
        // As print software writes them: inverted, with Adobe's marker.
        std::vector<uint8_t> pixels;
        for (int i = 0; i < 16 * 8; ++i)
            for (const uint8_t ink : c.inks) pixels.push_back(static_cast<uint8_t>(255 - ink));
        const std::vector<uint8_t> jpeg = lanterns::testing::encode_jpeg(16, 8, 4, pixels, 100);
        for (const bool profiled : {true, false}) {
            const Result<tools::RgbImage> read = decode_rgb_image(
                profiled ? with_segment(jpeg, 0xE2, icc_segment(odd_cmyk_profile())) : jpeg,
                "cmyk.jpg");
            ASSERT_TRUE(read) << read.error();
            for (int channel = 0; channel < 3; ++channel) {
                EXPECT_NEAR(pixel(*read, 5, 5)[channel], (profiled ? c.profiled : c.plain)[channel],
                            3)
                    << int(c.inks[0]) << " " << int(c.inks[3]) << " profiled " << profiled
                    << " channel " << channel;
            }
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
