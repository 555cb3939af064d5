/*
 * Walks a GIF's bytes with one cursor, `at_`, and paints each image onto a canvas that lasts from
 * frame to frame. `open` reads the header and leaves the cursor at the first block; `next_frame`
 * then takes blocks until one image is drawn. A control extension only stores its values, and the
 * next image uses them up. What an image asks for after it was shown is likewise kept, and done
 * just before the following image is drawn, so that `frame` shows the whole picture in between.
 * Reading past the end sets `ended_` and gives zeros, so callers check that flag after a group of
 * reads.
 */
#include "tools/gif_reader.h"

#include <algorithm>
#include <array>

#include "tools/rgb_image.h"

namespace lanterns::tools {

namespace {

constexpr uint8_t kExtension = 0x21;
constexpr uint8_t kImage = 0x2C;
constexpr uint8_t kTrailer = 0x3B;
constexpr uint8_t kControlLabel = 0xF9;
constexpr int kLargestCode = 4096;

// A colour table's size from the low three bits of a packed field.
int table_entries(uint8_t packed) {
    // Gives 2 to 256 entries: low bits of 0 make 2, low bits of 7 make 256.
    return 2 << (packed & 7);
}

// Decodes an image's LZW codes (least significant bit first, 2..12 bits
// wide) into colour indices, handing each string to `sink` until `most`
// indices came. Returns false for codes that cannot be (damage); what came
// before them stands.
class LzwDecoder {
  public:
    // Fills in the codes that stand for one index each. `read_image` lets only sizes 1 to 8
    // through, so these indices fit a byte. The two codes after them (clear and end) keep length 0
    // and are never handed to `emit`.
    explicit LzwDecoder(int minimum_size) : minimum_size_(minimum_size) {
        for (int code = 0; code < (1 << minimum_size); ++code) {
            suffix_[code] = static_cast<uint8_t>(code);
            first_[code] = static_cast<uint8_t>(code);
            length_[code] = 1;
        }
    }

    // With a minimum size of 2, clear is 4, end is 5 and the first new string is 6. The codes 4,
    // 1, 6, 6, 5 give 1, then 1 1 (code 6 is being made as it is used), then 1 1 again. The second
    // 6 also makes string 7, which brings `next` to 8, so the closing 5 is read 4 bits wide.
    template <typename Sink>
    bool decode(const std::vector<uint8_t>& data, uint64_t most, Sink&& sink) {
        const int clear = 1 << minimum_size_;
        const int end = clear + 1;
        int width = minimum_size_ + 1, next = clear + 2, previous = -1;
        uint64_t given = 0;
        uint32_t bits = 0;
        int bit_count = 0;
        size_t at = 0;
        while (given < most) {
            while (bit_count < width) {
                // Data that runs out before `most` indices came counts as damage; an image that
                // has all its indices needs no end code.
                if (at == data.size()) return false;
                bits |= static_cast<uint32_t>(data[at++]) << bit_count;
                bit_count += 8;
            }
            const int code = static_cast<int>(bits & ((1u << width) - 1));
            bits >>= width;
            bit_count -= width;
            if (code == clear) {
                width = minimum_size_ + 1;
                next = clear + 2;
                previous = -1;
                continue;
            }
            if (code == end) return true;
            // The first code after a clear has no string before it to extend, so it must be a
            // single index and makes no new entry. Starting with `previous` at -1 lets data
            // without a leading clear code decode too.
            if (previous < 0) {
                if (code > clear) return false;
                given += emit(code, most - given, sink);
                previous = code;
                continue;
            }
            if (code > next || (code == next && next == kLargestCode)) return false;
            // Once all 4096 codes are taken, decoding goes on with the strings there are, 12 bits
            // a code, until a clear code comes.
            if (next < kLargestCode) {
                // The new string is the previous one and the first index of
                // this code's (which, for the code being made, is the
                // previous one's first).
                prefix_[next] = static_cast<uint16_t>(previous);
                first_[next] = first_[previous];
                suffix_[next] = code == next ? first_[previous] : first_[code];
                length_[next] = static_cast<uint16_t>(length_[previous] + 1);
                ++next;
                // The width grows as soon as the next free code would need another bit, before the
                // following code is read; one code later and all the bits after it would be cut in
                // the wrong places.
                if (next == (1 << width) && width < 12) ++width;
            }
            given += emit(code, most - given, sink);
            previous = code;
        }
        return true;
    }

  private:
    // The string of `code`, at most `room` of its indices.
    template <typename Sink>
    uint64_t emit(int code, uint64_t room, Sink&& sink) {
        // The chain of prefixes leads from a string's last index to its first, so the buffer is
        // filled from its end. The count handed on is cut to `room`, which keeps the sink from
        // ever getting more indices than the image has pixels.
        const int length = length_[code];
        for (int at = length - 1, walk = code; at >= 0; --at) {
            string_[at] = suffix_[walk];
            walk = prefix_[walk];
        }
        const int given = static_cast<int>(std::min<uint64_t>(room, static_cast<uint64_t>(length)));
        sink(string_.data(), given);
        return static_cast<uint64_t>(given);
    }

    int minimum_size_;
    // The string of a code is the string of `prefix_` followed by the index in `suffix_`. `first_`
    // and `length_` are kept beside them so that a new entry can be made without walking the
    // chain.
    std::array<uint16_t, kLargestCode> prefix_{};
    std::array<uint8_t, kLargestCode> suffix_{};
    std::array<uint8_t, kLargestCode> first_{};
    std::array<uint16_t, kLargestCode> length_{};
    std::array<uint8_t, kLargestCode> string_{};
};

// The canvas row of each of an image's rows in the order they are stored:
// interlaced images store every 8th row from 0, every 8th from 4, every 4th
// from 2, then every 2nd from 1.
std::vector<int> stored_row_order(int height, bool interlaced) {
    std::vector<int> rows;
    rows.reserve(static_cast<size_t>(height));
    if (!interlaced) {
        for (int row = 0; row < height; ++row) rows.push_back(row);
        return rows;
    }
    // For 10 rows the passes give 0 8, then 4, then 2 6, then 1 3 5 7 9: each row once.
    const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int row = starts[pass]; row < height; row += steps[pass]) rows.push_back(row);
    return rows;
}

}  // namespace

bool is_gif(std::span<const uint8_t> head) {
    static constexpr char k87[] = "GIF87a", k89[] = "GIF89a";
    return head.size() >= 6 && (std::equal(head.begin(), head.begin() + 6, k87) ||
                                std::equal(head.begin(), head.begin() + 6, k89));
}

Result<GifReader> GifReader::open(std::span<const uint8_t> bytes, const std::string& name) {
    if (!is_gif(bytes)) return Failure{name + ": not a GIF (no GIF87a or GIF89a signature)"};
    // The signature takes 6 bytes and the screen descriptor 7, so past this check the reads up to
    // the colour table cannot run out.
    if (bytes.size() < 13) return Failure{name + ": a GIF that ends inside its screen descriptor"};
    GifReader reader(bytes, name);
    reader.at_ = 6;
    reader.screen_width_ = static_cast<int>(reader.word());
    reader.screen_height_ = static_cast<int>(reader.word());
    const uint8_t packed = reader.byte();
    reader.at_ += 2;  // the background colour (browsers show transparent) and the aspect
    if (const Status size = check_image_size(static_cast<uint64_t>(reader.screen_width_),
                                             static_cast<uint64_t>(reader.screen_height_));
        !size)
        return Failure{name + ": " + size.error()};
    reader.has_global_table_ = (packed & 0x80) != 0;
    // Without a global table this still makes 256 black entries, so an image that has no table of
    // its own can look up any index. A table that is cut short sets `ended_`, and `next_frame`
    // then finds no image.
    reader.global_table_ =
        reader.read_colour_table(reader.has_global_table_ ? table_entries(packed) : 0);
    return reader;
}

// Walks the same blocks as `next_frame` but skips over their contents. Bytes that `open` refuses
// count as 0 images, and damage ends the count with what was found so far.
int count_gif_images(std::span<const uint8_t> bytes, int most) {
    Result<GifReader> reader = GifReader::open(bytes, "");
    if (!reader) return 0;
    int images = 0;
    GifReader& walk = *reader;
    while (images < most && !walk.ended_) {
        const uint8_t kind = walk.byte();
        if (walk.ended_) break;
        if (kind == kExtension) {
            walk.byte();
            if (!walk.skip_sub_blocks()) break;
        } else if (kind == kImage) {
            // Skips the image's position and size, four numbers of two bytes each.
            walk.at_ += 8;
            const uint8_t packed = walk.byte();
            if (packed & 0x80) walk.at_ += 3 * static_cast<size_t>(table_entries(packed));
            walk.byte();  // the LZW code size
            if (walk.ended_ || walk.at_ > bytes.size()) break;
            // Counted before its data is walked, so an image whose data is cut short still counts,
            // as `next_frame` would still show what it could decode.
            ++images;
            if (!walk.skip_sub_blocks()) break;
        } else {
            break;
        }
    }
    return images;
}

// At the end it gives 0 and sets `ended_` for good, without moving the cursor.
uint8_t GifReader::byte() {
    if (at_ >= bytes_.size()) {
        ended_ = true;
        return 0;
    }
    return bytes_[at_++];
}

unsigned GifReader::word() {
    // The low byte comes first and is read in a statement of its own, since the order of two calls
    // within one expression is not fixed. Bytes 0x40 0x01 make 320.
    const unsigned low = byte();
    return low | (static_cast<unsigned>(byte()) << 8);
}

bool GifReader::skip_sub_blocks() {
    for (;;) {
        const uint8_t size = byte();
        if (ended_) return false;
        if (size == 0) return true;
        // This may carry the cursor past the end; the next `byte` call notices and the walk
        // returns false.
        at_ += size;
    }
}

std::vector<uint8_t> GifReader::read_colour_table(int entries) {
    // The table has 256 entries however few are stored, so any index of one byte stays inside it
    // and those beyond the stored ones are black.
    std::vector<uint8_t> table(256 * 3, 0);
    const size_t size = static_cast<size_t>(entries) * 3;
    const size_t available = std::min(size, bytes_.size() - std::min(at_, bytes_.size()));
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), available, table.begin());
    if (available < size) ended_ = true;
    // Moves by the full size even when the table was cut short, so later reads find the end as
    // well.
    at_ += size;
    return table;
}

void GifReader::read_control_extension() {
    const uint8_t size = byte();
    // A packed byte of 0x09 means disposal 2 with a transparent index. Bytes beyond the four known
    // ones are skipped; a shorter block leaves the waiting values as they were.
    if (size >= 4) {
        const uint8_t packed = byte();
        next_delay_ = static_cast<int>(word());
        const uint8_t transparent = byte();
        next_disposal_ = (packed >> 2) & 7;
        next_transparent_ = (packed & 1) ? transparent : -1;
        at_ += size - 4u;
    } else {
        at_ += size;
    }
    if (!ended_) skip_sub_blocks();
}

void GifReader::make_canvas(int width, int height) {
    width_ = width;
    height_ = height;
    rgb_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
}

void GifReader::dispose_previous() {
    // Runs after the next image's data was read and before it is drawn. The rectangle is clipped
    // here because the pending values are the image's own, which may reach past the canvas.
    if (pending_disposal_ == 2) {
        const int right = std::min(width_, pending_left_ + pending_width_);
        const int bottom = std::min(height_, pending_top_ + pending_height_);
        for (int row = pending_top_; row < bottom; ++row)
            for (int column = pending_left_; column < right; ++column)
                std::fill_n(rgb_.begin() + (static_cast<ptrdiff_t>(row) * width_ + column) * 3, 3,
                            uint8_t{0});
    } else if (pending_disposal_ == 3) {
        rgb_ = saved_rgb_;
    }
    pending_disposal_ = 0;
}

// Gives false, with nothing drawn, when the image ends before its data or its code size is out of
// range. Data that is cut short or damaged still gives true: the part that decoded is drawn and
// `damaged_` stops the next call.
Result<bool> GifReader::read_image() {
    const int left = static_cast<int>(word()), top = static_cast<int>(word());
    const int width = static_cast<int>(word()), height = static_cast<int>(word());
    const uint8_t packed = byte();
    if (ended_) return false;
    if (const Status size =
            check_image_size(static_cast<uint64_t>(width), static_cast<uint64_t>(height));
        !size)
        return Failure{name_ + ": an image of " + size.error()};
    // Only the first image makes the canvas; later ones are clipped to it, whatever their size.
    if (rgb_.empty()) {
        const int canvas_width = screen_width_ > 0 ? screen_width_ : left + width;
        const int canvas_height = screen_height_ > 0 ? screen_height_ : top + height;
        if (const Status size = check_image_size(static_cast<uint64_t>(canvas_width),
                                                 static_cast<uint64_t>(canvas_height));
            !size)
            return Failure{name_ + ": " + size.error()};
        if (canvas_width == 0 || canvas_height == 0) return Failure{name_ + ": a GIF of no pixels"};
        make_canvas(canvas_width, canvas_height);
    }
    const std::vector<uint8_t> local =
        (packed & 0x80) ? read_colour_table(table_entries(packed)) : std::vector<uint8_t>();
    const std::vector<uint8_t>& table = local.empty() ? global_table_ : local;
    const int minimum_size = byte();
    if (ended_ || minimum_size < 1 || minimum_size > 8) return false;
    std::vector<uint8_t> data;
    for (;;) {
        const uint8_t size = byte();
        if (ended_ || size == 0) break;
        // The size byte was just read, so the cursor is within the bytes and the subtraction
        // cannot wrap. If fewer bytes are left than promised, they are taken and the next `byte`
        // call sets `ended_`.
        const size_t available = std::min<size_t>(size, bytes_.size() - at_);
        data.insert(data.end(), bytes_.begin() + static_cast<ptrdiff_t>(at_),
                    bytes_.begin() + static_cast<ptrdiff_t>(at_ + available));
        at_ += available;
    }
    // Damage past the image's data ends the reading after this frame.
    damaged_ = ended_;

    dispose_previous();
    // The copy is taken after the last image's disposal and before this one is drawn; in any other
    // order, disposal 3 would bring back the wrong picture.
    if (next_disposal_ == 3) saved_rgb_ = rgb_;
    const std::vector<int> rows = stored_row_order(height, (packed & 0x40) != 0);
    uint64_t index = 0;
    const int transparent = next_transparent_;
    LzwDecoder decoder(minimum_size);
    const bool whole = decoder.decode(
        data, static_cast<uint64_t>(width) * static_cast<uint64_t>(height),
        [&](const uint8_t* indices, int count) {
            for (int i = 0; i < count; ++i, ++index) {
                // Indices run on across the rows: in an image 10 wide, index 25 is column 5 of the
                // third stored row, which `rows` turns into its place on the canvas. An image of
                // no pixels asks for 0 indices, so these divisions are not reached.
                const int x = left + static_cast<int>(index % static_cast<uint64_t>(width));
                const int y = top + rows[static_cast<size_t>(index / static_cast<uint64_t>(width))];
                // A `transparent` of -1 matches no index. Skipped pixels still advance `index`, so
                // those after them keep their places. Left and top cannot be negative, so only the
                // right and bottom edges are checked.
                if (indices[i] == transparent || x >= width_ || y >= height_) continue;
                const uint8_t* colour = &table[static_cast<size_t>(indices[i]) * 3];
                std::copy_n(colour, 3, rgb_.begin() + (static_cast<ptrdiff_t>(y) * width_ + x) * 3);
            }
        });
    if (!whole) damaged_ = true;
    pending_disposal_ = next_disposal_;
    pending_left_ = left;
    pending_top_ = top;
    pending_width_ = width;
    pending_height_ = height;
    // Adds the delay of the frame before, so this must come before the new delay is stored. With
    // delays of 0 and 5, the first frame starts at 0 and lasts 10, and the second starts at 10 and
    // lasts 5.
    start_hundredths_ += delay_hundredths_;
    delay_hundredths_ = next_delay_ <= 1 ? kGifShortestDelayHundredths : next_delay_;
    // The control values serve one image only; an image without an extension of its own gets these
    // defaults.
    next_delay_ = 0;
    next_disposal_ = 0;
    next_transparent_ = -1;
    return true;
}

// A damaged image is still returned as a frame, and the loop's condition ends the reading on the
// call after it.
Result<bool> GifReader::next_frame() {
    while (!ended_ && !damaged_) {
        const uint8_t kind = byte();
        if (ended_ || kind == kTrailer) break;
        if (kind == kExtension) {
            const uint8_t label = byte();
            if (label == kControlLabel) {
                read_control_extension();
            } else if (!skip_sub_blocks()) {
                break;
            }
        } else if (kind == kImage) {
            Result<bool> image = read_image();
            if (!image) return image;
            if (!*image) break;
            ++frames_read_;
            return true;
        } else {
            break;  // a block of no known kind: damage
        }
    }
    // Set however the loop was left, so later calls read nothing more and give the same answer.
    ended_ = true;
    if (frames_read_ == 0) return Failure{name_ + ": a GIF that holds no image"};
    return false;
}

PixelView GifReader::frame() const {
    // The view points into the canvas itself, so the next `next_frame` call changes what it shows.
    return PixelView{width_, height_, 3, static_cast<size_t>(width_) * 3, rgb_.data(), 1};
}

}  // namespace lanterns::tools
