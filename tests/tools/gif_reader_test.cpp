// The GIF reader's rule: the frames and times a person sees played, from
// GIFs the tests write (gif_writer.h) or damage by hand.
#include "tools/gif_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gif_writer.h"

namespace lanterns::tools {
namespace {

using testing::GifControl;
using testing::GifImage;
using testing::write_gif;

// Black, red, green, blue.
const std::vector<uint8_t> kTable = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};

// One shown frame as the reader gave it: start and delay in hundredths of a second, and the
// composed canvas as three bytes a pixel, copied out so that it can still be compared after the
// reader has moved on.
struct Frame {
    int64_t start;
    int delay;
    std::vector<uint8_t> rgb;
};

// Plays the bytes to their end. An error from next_frame() fails the calling test as well as
// ending the loop, so damage read through here has to show up as an ordinary end, not as an error.
std::vector<Frame> read_all(const std::vector<uint8_t>& bytes) {
    Result<GifReader> reader = GifReader::open(bytes, "in.gif");
    EXPECT_TRUE(reader) << reader.error();
    std::vector<Frame> frames;
    if (!reader) return frames;
    for (;;) {
        const Result<bool> next = reader->next_frame();
        EXPECT_TRUE(next) << next.error();
        if (!next || !*next) break;
        // The copy below takes the view's rows as packed, with no bytes between them: a 4 x 3
        // canvas gives 36 bytes.
        const PixelView view = reader->frame();
        frames.push_back(
            {reader->start_hundredths(), reader->delay_hundredths(),
             std::vector<uint8_t>(view.data, view.data + view.width * view.height * 3)});
    }
    return frames;
}

// A single-colour image at the top left corner, not interlaced and with no table of its own, so
// its index is looked up in the GIF's global table.
GifImage whole(int width, int height, uint8_t index, std::optional<GifControl> control) {
    return GifImage{
        0,  0,     width,  height, std::vector<uint8_t>(static_cast<size_t>(width * height), index),
        {}, false, control};
}

// The colour index of each pixel of an RGB frame drawn from kTable.
std::vector<int> indices_of(const std::vector<uint8_t>& rgb) {
    std::vector<int> indices;
    for (size_t at = 0; at < rgb.size(); at += 3) {
        // Stays -1 for a colour that kTable lacks, which no expected list holds. Pixels that
        // nothing has covered come out black and so read as 0, the same as a drawn black.
        int found = -1;
        for (int entry = 0; entry < 4; ++entry)
            if (std::equal(rgb.begin() + at, rgb.begin() + at + 3, kTable.begin() + entry * 3))
                found = entry;
        indices.push_back(found);
    }
    return indices;
}

TEST(GifReaderTest, DelaysOfNoneZeroAndOneLastTenHundredthsAndFramesFollowOneAnother) {
    const std::optional<GifControl> none;
    const std::vector<std::optional<GifControl>> controls = {
        GifControl{0}, GifControl{1}, GifControl{2}, none, GifControl{7}, GifControl{300}};
    std::vector<GifImage> images;
    for (const auto& control : controls) images.push_back(whole(2, 2, 1, control));
    const std::vector<Frame> frames = read_all(write_gif(2, 2, kTable, images));
    ASSERT_EQ(frames.size(), 6u);
    const int delays[] = {10, 10, 2, 10, 7, 300};
    // Each start is the sum of the delays as played, not as stored: 10 + 10 + 2 + 10 + 7 = 39 for
    // the last frame.
    const int64_t starts[] = {0, 10, 20, 22, 32, 39};
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].delay, delays[i]) << "frame " << i;
        EXPECT_EQ(frames[i].start, starts[i]) << "frame " << i;
    }
}

// A red canvas, then a blue pixel at column 1 with the disposal under test,
// then a green pixel at column 2 whose other pixels are transparent.
TEST(GifReaderTest, EachDisposalLeavesWhatTheNextImageIsDrawnOver) {
    struct Case {
        int disposal;
        std::vector<int> last;  // the last frame's indices
    };
    // Only column 1 depends on the disposal: 2 clears it to transparent (0), 3 brings back the red
    // beneath (1), and 0, 1 and the undefined 5 leave the blue (3).
    const Case cases[] = {{0, {1, 3, 2, 1}},
                          {1, {1, 3, 2, 1}},
                          {2, {1, 0, 2, 1}},
                          {3, {1, 1, 2, 1}},
                          {5, {1, 3, 2, 1}}};
    for (const Case& test : cases) {
        const std::vector<GifImage> images = {
            whole(4, 1, 1, GifControl{5, 0}),
            GifImage{1, 0, 1, 1, {3}, {}, false, GifControl{5, test.disposal}},
            GifImage{0, 0, 4, 1, {0, 0, 2, 0}, {}, false, GifControl{5, 0, 0}},
        };
        const std::vector<Frame> frames = read_all(write_gif(4, 1, kTable, images));
        ASSERT_EQ(frames.size(), 3u);
        // A disposal takes effect only once its frame has been shown, so the second frame is the
        // same in every case.
        EXPECT_EQ(indices_of(frames[1].rgb), (std::vector<int>{1, 3, 1, 1}));
        EXPECT_EQ(indices_of(frames[2].rgb), test.last) << "disposal " << test.disposal;
    }
}

TEST(GifReaderTest, RestorePreviousOnTheFirstImageGoesBackToTransparent) {
    // Nothing was on the canvas before the first image, so restoring takes both red pixels away;
    // the green then lands at column 1 and column 0 reads as 0.
    const std::vector<GifImage> images = {
        GifImage{0, 0, 2, 1, {1, 1}, {}, false, GifControl{5, 3}},
        GifImage{1, 0, 1, 1, {2}, {}, false, GifControl{5, 0}},
    };
    const std::vector<Frame> frames = read_all(write_gif(2, 1, kTable, images));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(indices_of(frames[1].rgb), (std::vector<int>{0, 2}));
}

// Several images make up one picture: each is a frame of its own (as
// browsers play them), composed over the ones before.
TEST(GifReaderTest, ImagesOfAFrameInPartsAreComposedOneOverAnother) {
    // The parts tile the 4 x 3 canvas: the left and right halves of the top two rows, then the
    // whole bottom row.
    const std::vector<GifImage> images = {
        GifImage{0, 0, 2, 2, {1, 1, 1, 1}, {}, false, GifControl{0}},
        GifImage{2, 0, 2, 2, {2, 2, 2, 2}, {}, false, std::nullopt},
        GifImage{0, 2, 4, 1, {3, 3, 3, 3}, {}, false, GifControl{50}},
    };
    const std::vector<Frame> frames = read_all(write_gif(4, 3, kTable, images));
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(indices_of(frames[2].rgb), (std::vector<int>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 3, 3}));
    EXPECT_EQ(indices_of(frames[0].rgb), (std::vector<int>{1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0}));
    // The first two parts, with a delay of 0 and with none, last 10 hundredths each, so the third
    // starts at 20.
    EXPECT_EQ(frames[2].start, 20);
    EXPECT_EQ(frames[2].delay, 50);
}

// Noise of 256 colours fills the LZW dictionary many times over (clear
// codes, 12-bit codes); an interlaced image with a local table sits at an
// offset and is clipped by the screen; indices past a table are black.
TEST(GifReaderTest, ImagesDecodeExactlyWhereverTheyAreAndHoweverTheyAreStored) {
    // The first channel of each table entry is its own index, so no two entries share a colour and
    // a wrongly decoded index cannot pass unseen.
    std::vector<uint8_t> big_table, noise;
    for (int i = 0; i < 256; ++i)
        big_table.insert(big_table.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                           static_cast<uint8_t>(i * 7)});
    // A fixed seed and wrapping 32-bit arithmetic give the same noise on every run.
    uint32_t seed = 1;
    for (int i = 0; i < 120 * 90; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Runs as well as noise, so that long strings come too.
        noise.push_back(static_cast<uint8_t>((seed >> 16) % (i % 3 == 0 ? 256 : 4)));
    }
    // With 3 columns and 4 indices, row r starts at index 3r mod 4 (0, 3, 2, 1, 0 and so on), so
    // neighbouring rows differ and lines left in interlaced order show up.
    std::vector<uint8_t> interlaced(3 * 11);
    for (size_t i = 0; i < interlaced.size(); ++i) interlaced[i] = static_cast<uint8_t>(i % 4);
    const std::vector<GifImage> images = {
        GifImage{0, 0, 120, 90, noise, big_table, false, GifControl{4}},
        GifImage{118, 82, 3, 11, interlaced, kTable, true, GifControl{4}},
    };
    // There is no global table here, so each image has to be coloured from its own.
    const std::vector<Frame> frames = read_all(write_gif(120, 90, {}, images));
    ASSERT_EQ(frames.size(), 2u);
    for (int i = 0; i < 120 * 90; ++i) {
        const uint8_t* want = &big_table[noise[static_cast<size_t>(i)] * 3u];
        ASSERT_TRUE(std::equal(want, want + 3, frames[0].rgb.begin() + i * 3)) << "pixel " << i;
    }
    // Of the 3 x 11 image only columns 118 and 119 and rows 82 to 89 lie on the 120 x 90 screen.
    for (int row = 82; row < 90; ++row) {
        for (int column = 118; column < 120; ++column) {
            // The source row is still 3 wide, though its last column is clipped: row 83, column
            // 118 is pixel 3 of the image, index 3, blue.
            const int index = interlaced[static_cast<size_t>((row - 82) * 3 + column - 118)];
            const uint8_t* want = &kTable[index * 3u];
            ASSERT_TRUE(
                std::equal(want, want + 3, frames[1].rgb.begin() + (row * 120 + column) * 3))
                << row << "," << column;
        }
    }
    // Index 3 of a two-entry table.
    const std::vector<Frame> beyond = read_all(write_gif(
        1, 1, {}, {GifImage{0, 0, 1, 1, {3}, {9, 9, 9, 255, 255, 255}, false, GifControl{}}}));
    ASSERT_EQ(beyond.size(), 1u);
    // Neither entry of that table is black, so black can only come from the rule for indices past
    // its end.
    EXPECT_EQ(beyond[0].rgb, (std::vector<uint8_t>{0, 0, 0}));
}

TEST(GifReaderTest, DamageEndsTheReadingWithTheFramesBeforeItStanding) {
    const std::vector<uint8_t> two =
        write_gif(2, 1, kTable, {whole(2, 1, 1, GifControl{5}), whole(2, 1, 2, GifControl{5})});
    // Cut inside the second image's data: what was decoded of it shows.
    std::vector<uint8_t> cut(two.begin(), two.end() - 3);
    // The half-read image counts as a frame, and the missing end is not reported as an error.
    EXPECT_EQ(read_all(cut).size(), 2u);
    // An unknown block after the first image.
    std::vector<uint8_t> odd = write_gif(2, 1, kTable, {whole(2, 1, 1, GifControl{5})});
    // The last byte of a GIF is its trailer, so the unknown block stands where the end was
    // expected, with one more byte after it.
    odd.back() = 0x77;
    odd.push_back(0x2C);
    EXPECT_EQ(read_all(odd).size(), 1u);

    // The bytes of a GIF to be refused and the beginning of the message expected for it.
    struct Refused {
        std::vector<uint8_t> bytes;
        std::string says;
    };
    std::vector<uint8_t> huge = write_gif(1, 1, kTable, {whole(1, 1, 1, GifControl{})});
    // Bytes 6 to 9 hold the screen's width and height, two bytes each, after the six-byte
    // signature.
    huge[6] = huge[7] = huge[8] = huge[9] = 0xFF;
    // Without a control block the image descriptor comes right after the 13 bytes of header and
    // screen descriptor and the 12 of the four-colour table. Its width and height are at offsets 5
    // to 8; a control block in front would shift them.
    std::vector<uint8_t> huge_image = write_gif(1, 1, kTable, {whole(1, 1, 1, std::nullopt)});
    huge_image[13 + 12 + 5] = huge_image[13 + 12 + 6] = huge_image[13 + 12 + 7] =
        huge_image[13 + 12 + 8] = 0xFF;
    const Refused refused[] = {
        {write_gif(2, 2, kTable, {}), "in.gif: a GIF that holds no image"},
        {{'G', 'I', 'F', '8', '9', 'a', 1}, "in.gif: a GIF that ends inside its screen descriptor"},
        {{'G', 'I', 'F', '9', '0', 'a', 1, 0, 1, 0, 0, 0, 0}, "in.gif: not a GIF"},
        {huge, "in.gif: 65535x65535 pixels, larger than an image that is read"},
        {huge_image, "in.gif: an image of 65535x65535 pixels, larger"},
    };
    for (const Refused& test : refused) {
        std::string said;
        // A refusal may come from open() or from the first next_frame(). If neither gives an
        // error, said stays empty and the comparison fails.
        Result<GifReader> reader = GifReader::open(test.bytes, "in.gif");
        if (!reader) {
            said = reader.error();
        } else {
            const Result<bool> next = reader->next_frame();
            if (!next) said = next.error();
        }
        // Only the beginning is compared, so a message may go on after the expected words.
        EXPECT_EQ(said.substr(0, test.says.size()), test.says);
    }
}

TEST(GifReaderTest, CountsImagesWithoutDecodingThem) {
    const std::vector<uint8_t> one = write_gif(2, 1, kTable, {whole(2, 1, 1, GifControl{5})});
    const std::vector<uint8_t> three = write_gif(
        2, 1, kTable,
        {whole(2, 1, 1, std::nullopt), whole(2, 1, 2, std::nullopt), whole(2, 1, 3, std::nullopt)});
    EXPECT_EQ(count_gif_images(one), 1);
    // The count stops at a limit, which is 2 when none is given; with a limit of 10 all three
    // images are counted.
    EXPECT_EQ(count_gif_images(three), 2);
    EXPECT_EQ(count_gif_images(three, 10), 3);
    // Twenty bytes end inside the colour table, which runs from byte 13 to byte 24, before any
    // image.
    EXPECT_EQ(count_gif_images(std::vector<uint8_t>(one.begin(), one.begin() + 20)), 0);
}

}  // namespace
}  // namespace lanterns::tools
