// Build-time generator: reads an 8x16 console font in PSF format (gzip'd, as
// Debian's console-setup ships them) and writes a C++ source file with its
// glyphs for the 256 characters of the PC's code page 437, 16 bytes each.
//
// usage: console_font_embed FONT.psf.gz OUT.cpp
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/exit_codes.h"

namespace {

// Unicode code points of code page 437, characters 0..255.
constexpr std::array<uint16_t, 256> kCodePage437 = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

std::vector<uint8_t> read_gzip(const char* path) {
    gzFile file = gzopen(path, "rb");
    if (file == nullptr) return {};
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    int count = 0;
    while ((count = gzread(file, chunk, sizeof chunk)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + count);
    gzclose(file);
    return bytes;
}

uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// Decodes one UTF-8 sequence at `at`, moving past it.
uint32_t utf8(const std::vector<uint8_t>& b, size_t& at) {
    const uint8_t lead = b[at++];
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    uint32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
    while (extra-- > 0 && at < b.size()) code = (code << 6) | (b[at++] & 0x3F);
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: console_font_embed FONT.psf.gz OUT.cpp\n");
        return lanterns::base::kExitUsage;
    }
    const std::vector<uint8_t> font = read_gzip(argv[1]);
    uint32_t header = 0, glyphs = 0;
    bool has_unicode = false;
    std::map<uint32_t, uint32_t> glyph_of_code;
    if (font.size() >= 4 && font[0] == 0x36 && font[1] == 0x04) {
        // PSF1: 4-byte header, 256 or 512 glyphs, 16-bit Unicode table.
        if (font[3] != 16) {
            std::fprintf(stderr, "%s: not an 8x16 font\n", argv[1]);
            return lanterns::base::kExitFailure;
        }
        header = 4;
        glyphs = (font[2] & 1) ? 512 : 256;
        has_unicode = (font[2] & 2) != 0;
        size_t at = header + glyphs * 16;
        for (uint32_t glyph = 0; has_unicode && glyph < glyphs && at + 1 < font.size(); ++glyph) {
            bool in_sequence = false;
            while (at + 1 < font.size()) {
                const uint32_t code = font[at] | (font[at + 1] << 8);
                at += 2;
                if (code == 0xFFFF) break;
                if (code == 0xFFFE) in_sequence = true;
                if (!in_sequence) glyph_of_code.emplace(code, glyph);
            }
        }
    } else if (font.size() >= 32 && u32(font, 0) == 0x864AB572u) {
        header = u32(font, 8);
        const uint32_t flags = u32(font, 12);
        glyphs = u32(font, 16);
        if (u32(font, 20) != 16 || u32(font, 24) != 16 || u32(font, 28) != 8) {
            std::fprintf(stderr, "%s: not an 8x16 font\n", argv[1]);
            return lanterns::base::kExitFailure;
        }
        size_t at = header + glyphs * 16;
        for (uint32_t glyph = 0; (flags & 1) && glyph < glyphs && at < font.size(); ++glyph) {
            while (at < font.size() && font[at] != 0xFF) {
                if (font[at] == 0xFE) {  // sequences of combining characters: skip
                    while (at < font.size() && font[at] != 0xFF) ++at;
                    break;
                }
                glyph_of_code.emplace(utf8(font, at), glyph);
            }
            ++at;
        }
    } else {
        std::fprintf(stderr, "%s: not a PSF font\n", argv[1]);
        return lanterns::base::kExitFailure;
    }
    if (font.size() < header + glyphs * 16) {
        std::fprintf(stderr, "%s: truncated font\n", argv[1]);
        return lanterns::base::kExitFailure;
    }
    std::ofstream out(argv[2]);
    out << "// Generated by console_font_embed from " << argv[1] << "; do not edit.\n"
        << "#include \"present/console_font.h\"\n\nnamespace lanterns::present {\n\n"
        << "const std::array<uint8_t, 256 * 16> kConsoleFont8x16 = {\n";
    for (int character = 0; character < 256; ++character) {
        const auto found = glyph_of_code.find(kCodePage437[character]);
        const uint32_t glyph = found != glyph_of_code.end() ? found->second
                               : glyph_of_code.empty() ? static_cast<uint32_t>(character) % glyphs
                                                       : glyph_of_code['?'];
        out << "   ";
        for (uint32_t row = 0; row < 16; ++row)
            out << ' ' << int(font[header + glyph * 16 + row]) << ',';
        out << "  // " << character << "\n";
    }
    out << "};\n\n}  // namespace lanterns::present\n";
    return out ? 0 : 1;
}
