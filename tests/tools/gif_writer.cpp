/*
 * Builds a whole GIF89a file in memory as one byte vector. write_gif appends the blocks in file
 * order, and put_word and put_table add to the same vector. Each image's indices, reordered first
 * when interlaced, pass through lzw, whose BitWriter packs codes of varying width into bytes that
 * are then cut into sub-blocks. Nothing is validated: sizes, offsets and indices go out as the
 * caller gives them.
 */
#include "gif_writer.h"

#include <algorithm>
#include <map>
#include <utility>

namespace lanterns::tools::testing {

namespace {

// Low byte first, as GIF stores its words: 640 (0x280) becomes 0x80, 0x02. Bits above the
// sixteenth are dropped.
void put_word(std::vector<uint8_t>& out, int value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// The size field of a table of `entries` colours (2 << field entries).
int table_field(size_t entries) {
    int field = 0;
    while ((2u << field) < entries) ++field;
    return field;
}

// Pads the table with black up to the size its field can express: 5 colours give field 2, so 8
// entries, the last 9 bytes zero.
void put_table(std::vector<uint8_t>& out, const std::vector<uint8_t>& table) {
    const size_t entries = table.size() / 3;
    out.insert(out.end(), table.begin(), table.end());
    out.insert(out.end(), ((2u << table_field(entries)) - entries) * 3, 0);
}

// Packs codes from the lowest bit up. At most 7 bits wait between calls, so a 12-bit code fits
// easily in bits_. Codes 4 and 5 at width 3 make 4 | 5 << 3, the single byte 0x2C once finish
// flushes the part byte.
class BitWriter {
  public:
    void put(int code, int width) {
        bits_ |= static_cast<uint32_t>(code) << count_;
        count_ += width;
        while (count_ >= 8) {
            bytes_.push_back(static_cast<uint8_t>(bits_ & 0xFF));
            bits_ >>= 8;
            count_ -= 8;
        }
    }
    std::vector<uint8_t> finish() {
        if (count_ > 0) bytes_.push_back(static_cast<uint8_t>(bits_ & 0xFF));
        return bytes_;
    }

  private:
    std::vector<uint8_t> bytes_;
    uint32_t bits_ = 0;
    int count_ = 0;
};

std::vector<uint8_t> lzw(const std::vector<uint8_t>& indices, int minimum_size) {
    const int clear = 1 << minimum_size;
    BitWriter out;
    // Maps a known string's code and the index after it to the code of the longer string.
    std::map<std::pair<int, uint8_t>, int> strings;
    int width = minimum_size + 1, next = clear + 2;
    out.put(clear, width);
    int prefix = -1;
    for (const uint8_t index : indices) {
        if (prefix < 0) {
            prefix = index;
            continue;
        }
        const auto found = strings.find({prefix, index});
        if (found != strings.end()) {
            prefix = found->second;
            continue;
        }
        out.put(prefix, width);
        if (next < 4096) {
            strings[{prefix, index}] = next++;
            // The reader adds each string one code later than this side, so the width grows only
            // once a code that needs the extra bit has been assigned. From width 3, assigning 7
            // leaves next at 8 and the width alone; assigning 8 widens to 4.
            if (next > (1 << width) && width < 12) ++width;
        } else {
            // The clear code still goes out at the old width; only the codes after it start again
            // at the narrow one.
            out.put(clear, width);
            strings.clear();
            width = minimum_size + 1;
            next = clear + 2;
        }
        prefix = index;
    }
    if (prefix >= 0) out.put(prefix, width);
    // The reader makes its string of that last code too, and may widen
    // before the end code.
    if (next == (1 << width) && width < 12) ++width;
    out.put(clear + 1, width);
    return out.finish();
}

}  // namespace

std::vector<uint8_t> write_gif(int screen_width, int screen_height,
                               const std::vector<uint8_t>& global_table,
                               const std::vector<GifImage>& images) {
    std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    put_word(out, screen_width);
    put_word(out, screen_height);
    const int global_field = table_field(global_table.size() / 3);
    out.push_back(static_cast<uint8_t>(global_table.empty() ? 0 : 0x80 | global_field));
    out.push_back(0);
    out.push_back(0);
    if (!global_table.empty()) put_table(out, global_table);
    for (const GifImage& image : images) {
        if (image.control) {
            out.insert(out.end(), {0x21, 0xF9, 4});
            out.push_back(static_cast<uint8_t>((image.control->disposal << 2) |
                                               (image.control->transparent >= 0 ? 1 : 0)));
            put_word(out, image.control->delay_hundredths);
            out.push_back(static_cast<uint8_t>(std::max(0, image.control->transparent)));
            out.push_back(0);
        }
        out.push_back(0x2C);
        put_word(out, image.left);
        put_word(out, image.top);
        put_word(out, image.width);
        put_word(out, image.height);
        // Without a local table, the global table's size still sets the code size below.
        const std::vector<uint8_t>& table =
            image.local_table.empty() ? global_table : image.local_table;
        const int field = table_field(table.size() / 3);
        out.push_back(static_cast<uint8_t>((image.local_table.empty() ? 0 : 0x80 | field) |
                                           (image.interlaced ? 0x40 : 0)));
        if (!image.local_table.empty()) put_table(out, image.local_table);
        // Interlaced rows are stored in the order the format gives them.
        std::vector<uint8_t> stored;
        if (image.interlaced) {
            // For 8 rows the order is 0, 4, 2, 6, 1, 3, 5, 7.
            const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int row = starts[pass]; row < image.height; row += steps[pass])
                    stored.insert(stored.end(), image.indices.begin() + row * image.width,
                                  image.indices.begin() + (row + 1) * image.width);
        } else {
            stored = image.indices;
        }
        // Two colours would need one bit, but GIF's LZW starts at two.
        const int minimum_size = std::max(2, field + 1);
        out.push_back(static_cast<uint8_t>(minimum_size));
        const std::vector<uint8_t> data = lzw(stored, minimum_size);
        // Each sub-block's length must fit in a byte: 600 bytes go as 255, 255 and 90, and a zero
        // length ends the image.
        for (size_t at = 0; at < data.size(); at += 255) {
            const size_t size = std::min<size_t>(255, data.size() - at);
            out.push_back(static_cast<uint8_t>(size));
            out.insert(out.end(), data.begin() + static_cast<ptrdiff_t>(at),
                       data.begin() + static_cast<ptrdiff_t>(at + size));
        }
        out.push_back(0);
    }
    out.push_back(0x3B);
    return out;
}

}  // namespace lanterns::tools::testing
