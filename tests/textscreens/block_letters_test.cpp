// The block-letter engine on a bare machine: glyph shapes, page layout, the
// pause per character, the key check and the display set-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "common/host.h"
#include "reference_screen.h"
#include "support/test_support.h"
#include "textscreens/block_letters.h"

namespace lanterns::textscreens {
namespace {

using testing::CellGrid;
using testing::page_grid;
using testing::read_cells;

constexpr uint32_t kDelayCounts = 600000;
// That makes 1,200,000 ticks for each character, the unit in which the tests below reckon their
// expected times.
constexpr uint64_t kPauseTicks = 2 * kDelayCounts;  // 2 ticks a count

class BlockLetters : public ::testing::Test {
  protected:
    // The key times have to be known when the machine is built, so they come in through the
    // constructor. The display is set up here, which means that each test starts with the palette
    // already written.
    explicit BlockLetters(std::vector<uint64_t> key_press_ticks = {})
        : machine_(settings(key_press_ticks)) {
        screen_.set_up_display();
    }

    static machine::MachineSettings settings(std::vector<uint64_t> key_press_ticks) {
        // The helper starts the machine in graphics mode already; the test of the mode switch
        // therefore builds its own machine from plain settings.
        machine::MachineSettings settings = testing::program_settings(".");
        settings.key_press_ticks = std::move(key_press_ticks);
        return settings;
    }

    // Lets the test see whether the engine writes anything but the cells.
    void scribble_over_vga() { std::fill_n(machine_.vga_memory(), machine::kVgaMemoryBytes, 0xEE); }

    // The order of these three members matters: the host refers to the machine and the screen to
    // the host, so each is built after the one it needs and destroyed before it.
    machine::Machine machine_;
    common::Host host_{machine_};
    BlockLetterScreen screen_{host_};
};

// The top-left glyph of the page, eight rows of eight cells as row bytes.
std::array<uint8_t, 8> first_glyph_rows(const uint8_t* vga) {
    const CellGrid cells = read_cells(vga);
    std::array<uint8_t, 8> rows{};
    for (int dy = 0; dy < 8; ++dy) {
        for (int dx = 0; dx < 8; ++dx) {
            // The page's first line of glyphs begins at cell row 5, and its first glyph takes
            // columns 0 to 7.
            const uint8_t cell = cells[(5 + dy) * testing::kCellColumns + dx];
            EXPECT_TRUE(cell == testing::kLit || cell == testing::kUnlit);
            // The leftmost cell becomes the highest bit, so a row drawn as "  ###   " reads as
            // 0x20 + 0x10 + 0x08 = 0x38.
            if (cell == testing::kLit) rows[dy] |= static_cast<uint8_t>(0x80 >> dx);
        }
    }
    return rows;
}

TEST_F(BlockLetters, EveryCharacterOfTheTextsDrawsItsShape) {
    // Four characters besides the letters, then both cases of all 26, make 56 glyphs to check.
    std::string characters = " []\\";
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        characters += letter;
        characters += static_cast<char>(letter - 'A' + 'a');
    }
    for (const char character : characters) {
        // The dollar sign ends the page and is not drawn. Each page clears the grid first, so
        // nothing of the previous glyph is left in the cells that are read.
        const std::string page = std::string(1, character) + "$";
        ASSERT_EQ(screen_.show_page(page, 0), PageOutcome::page_complete);
        EXPECT_EQ(first_glyph_rows(machine_.vga_memory()), testing::glyph_rows_for(character))
            << "character '" << character << "'";
    }
}

// Spells out chosen rows by hand as pictures, so these shapes are checked without the reference
// glyph table that the test above relies on.
TEST_F(BlockLetters, TheTellingShapes) {
    struct Case {
        char character;
        int row;
        std::string cells;  // '#' lit
    };
    const Case cases[] = {
        {'I', 0, "  ###   "}, {'I', 1, "        "},  {'I', 2, "  ###   "},  // the separate dot
        {'N', 0, "######  "}, {'N', 3, "##   ## "},                         // an arch, no diagonal
        {'T', 0, "######  "}, {'T', 1, "     ## "},  {'T', 6, "     ## "},  // stem in columns 5-6
        {']', 4, "        "}, {']', 5, "   ##   "},                         // full stop
        {'[', 3, " ###### "}, {'\\', 0, "##   ## "},                        // nine and four
    };
    for (const Case& c : cases) {
        screen_.show_page(std::string(1, c.character) + "$", 0);
        const CellGrid cells = read_cells(machine_.vga_memory());
        std::string drawn;
        for (int dx = 0; dx < 8; ++dx) {
            // Only the one row named by the case is compared, counted from the top of the glyph.
            drawn += cells[(5 + c.row) * testing::kCellColumns + dx] == testing::kLit ? '#' : ' ';
        }
        EXPECT_EQ(drawn, c.cells) << "'" << c.character << "' row " << c.row;
    }
}

TEST_F(BlockLetters, AFullPageLaysOutTenGlyphsALineAndWritesOnlyTheCells) {
    // 26 small letters, three signs (the doubled backslash is one character) and 21 capitals fill
    // five lines of ten.
    const std::string text = "abcdefghijklmnopqrstuvwxyz[\\]ABCDEFGHIJKLMNOPQRSTU";
    ASSERT_EQ(text.size(), 50u);
    scribble_over_vga();
    const uint64_t start_ticks = machine_.now_ticks();
    EXPECT_EQ(screen_.show_page(text + "$", kDelayCounts), PageOutcome::page_complete);
    // The end mark costs no pause, and neither does clearing the grid: 50 characters take exactly
    // 60,000,000 ticks.
    EXPECT_EQ(machine_.now_ticks() - start_ticks, 50 * kPauseTicks);

    // The expected memory starts as the scribbled value and gets only the cells written into it,
    // so comparing all of it also catches a stray write between the cells or behind the page.
    std::vector<uint8_t> expected(machine::kVgaMemoryBytes, 0xEE);
    const CellGrid grid = page_grid(text, text.size());
    for (int row = 0; row < testing::kCellRows; ++row) {
        for (int column = 0; column < testing::kCellColumns; ++column) {
            expected[testing::cell_vga_offset(column, row)] =
                grid[row * testing::kCellColumns + column];
        }
    }
    const std::vector<uint8_t> vga(machine_.vga_memory(),
                                   machine_.vga_memory() + machine::kVgaMemoryBytes);
    EXPECT_EQ(vga, expected);
    // Row 49 lies past the 64000 shown bytes, and only ever holds unlit dots.
    EXPECT_EQ(vga[64000], testing::kUnlit);
    EXPECT_EQ(vga[64316], testing::kUnlit);
    // The byte straight after that cell keeps the scribbled value, so clearing whole stretches of
    // memory instead of single cells would fail here.
    EXPECT_EQ(vga[64317], 0xEE);
}

TEST_F(BlockLetters, APageOfOnlyTheEndMarkClearsAndReturnsAtOnce) {
    scribble_over_vga();
    EXPECT_EQ(screen_.show_page("$", kDelayCounts), PageOutcome::page_complete);
    // The clock still stands at 0, which shows that the set-up in the fixture takes no machine
    // time either.
    EXPECT_EQ(machine_.now_ticks(), 0u);
    EXPECT_EQ(read_cells(machine_.vga_memory()), page_grid("", 0));
}

TEST_F(BlockLetters, ASpaceCostsOnePauseAndChangesNothingVisible) {
    screen_.show_page("A$", kDelayCounts);
    const std::vector<uint8_t> without(machine_.vga_memory(), machine_.vga_memory() + 65536);
    const uint64_t before_ticks = machine_.now_ticks();
    // This page clears and redraws the A, so the two copies of memory can differ only by what the
    // space does.
    screen_.show_page("A $", kDelayCounts);
    const std::vector<uint8_t> with(machine_.vga_memory(), machine_.vga_memory() + 65536);
    EXPECT_EQ(with, without);
    // The letter and the space cost one pause each, 2,400,000 ticks together, against 1,200,000
    // for the letter alone.
    EXPECT_EQ(machine_.now_ticks() - before_ticks, 2 * kPauseTicks);
    EXPECT_EQ(before_ticks, kPauseTicks);
}

// TEST_F builds its fixture without arguments, so each key time needs a class of its own that
// passes it on.
class BlockLettersKeyAtStart : public BlockLetters {
  protected:
    BlockLettersKeyAtStart() : BlockLetters({0}) {}
};

TEST_F(BlockLettersKeyAtStart, TheGridIsClearedThenTheKeyEndsThePageBeforeAnyCharacter) {
    scribble_over_vga();
    EXPECT_EQ(screen_.show_page("AB$", kDelayCounts), PageOutcome::key_pressed);
    EXPECT_EQ(machine_.now_ticks(), 0u);
    // The cleared grid over the scribbled memory proves that clearing comes before the first key
    // check, not after it.
    EXPECT_EQ(read_cells(machine_.vga_memory()), page_grid("", 0));
    EXPECT_TRUE(machine_.bios_key_waiting());  // checked, never taken
}

class BlockLettersKeyDuringPage : public BlockLetters {
  protected:
    // Just before the check that precedes the fourth character.
    BlockLettersKeyDuringPage() : BlockLetters({3 * kPauseTicks - 1}) {}
};

TEST_F(BlockLettersKeyDuringPage, TheKeyIsSeenAtTheNextCharacterBoundary) {
    EXPECT_EQ(screen_.show_page("ABCDEF$", kDelayCounts), PageOutcome::key_pressed);
    // The pause in progress runs to its end although the key arrives one tick earlier.
    EXPECT_EQ(machine_.now_ticks(), 3 * kPauseTicks);
    EXPECT_EQ(read_cells(machine_.vga_memory()), page_grid("ABCDEF", 3));
}

TEST(BlockLetterDisplay, SetUpSelectsMode13hAndWritesThreePaletteEntriesThroughThePorts) {
    machine::MachineSettings settings;  // starts in text mode
    machine::Machine machine(settings);
    std::vector<std::pair<uint16_t, uint8_t>> writes;
    // The observer goes in before the set-up so that it sees the first write. It holds a reference
    // to the list, which is declared after the machine but used only while both exist.
    machine.set_port_observer(
        [&writes](uint16_t port, uint8_t value) { writes.emplace_back(port, value); });
    common::Host host(machine);
    BlockLetterScreen(host).set_up_display();

    // On VGA hardware, port 0x3C8 selects a palette entry and three writes to 0x3C9 give its red,
    // green and blue, each from 0 to 63. The full list is compared, so an extra write or another
    // order fails too.
    const std::vector<std::pair<uint16_t, uint8_t>> expected = {
        {0x3C8, 0}, {0x3C9, 0},  {0x3C9, 0}, {0x3C9, 0},  {0x3C8, 1}, {0x3C9, 20},
        {0x3C9, 0}, {0x3C9, 20}, {0x3C8, 2}, {0x3C9, 50}, {0x3C9, 0}, {0x3C9, 50},
    };
    EXPECT_EQ(writes, expected);
    EXPECT_EQ(machine.vga().mode(), machine::VideoMode::graphics320x200);
    machine::Dac6 dac = machine::default_dac6();
    // Nine values replace entries 0, 1 and 2 of the default palette; the comparison then also
    // proves that the remaining entries were left alone.
    std::copy_n(std::array<uint8_t, 9>{0, 0, 0, 20, 0, 20, 50, 0, 50}.begin(), 9, dac.begin());
    EXPECT_EQ(machine.vga().dac6(), dac);
}

}  // namespace
}  // namespace lanterns::textscreens
