// The DAC, the keyboard, memory, DOS print and the resident-program hooks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <span>
#include <utility>
#include <vector>

#include "common/frame.h"
#include "machine/machine.h"
#include "machine/run_end.h"
#include "support/test_support.h"

namespace lanterns::machine {
namespace {

// The DAC's 6-bit levels become 8 bits by repeating the top bits, for all 64
// levels; the rounding rule round(v * 255 / 63) differs at 10 of them.
TEST(Dac, LevelsTo8BitsForAll64) {
    int differs_from_rounding = 0;
    for (int v = 0; v < 64; ++v) {
        // Shifting left by two leaves the low two bits empty, and v / 16 fills them with the top
        // two bits of v: 63 gives 252 + 3 = 255, and 16 gives 64 + 1 = 65.
        const int expected = v * 4 + v / 16;
        EXPECT_EQ(dac6_to_rgb8(static_cast<uint8_t>(v)), expected) << v;
        // Adding 31 before the division by 63 rounds to nearest. The two rules part at v = 11 to
        // 15 and 48 to 52: for 11, bit repeating gives 44 and rounding gives 45.
        if (expected != (v * 255 + 31) / 63) ++differs_from_rounding;
    }
    EXPECT_EQ(differs_from_rounding, 10);
}

TEST(Dac, PaletteLoadWritesIndexRedGreenBlueForEachEntryInTurn) {
    Machine machine;
    std::vector<std::pair<uint16_t, uint8_t>> writes;
    machine.set_port_observer(
        [&](uint16_t port, uint8_t value) { writes.emplace_back(port, value); });
    std::array<uint8_t, 768> palette;
    // The remainder keeps each level within 6 bits, so the DAC can hand back exactly what was
    // loaded.
    for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>(i % 64);
    common::load_palette(machine, palette);
    // Each entry takes four writes, its index and then three levels, so entry 2 fills writes 8 to
    // 11 with index 2 and palette bytes 6 to 8.
    ASSERT_EQ(writes.size(), 256u * 4);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(writes[i * 4], std::make_pair(kPortDacWriteIndex, static_cast<uint8_t>(i)));
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(writes[i * 4 + 1 + c], std::make_pair(kPortDacData, palette[i * 3 + c]));
        }
    }
    EXPECT_EQ(machine.vga().dac6(), palette);
}

TEST(Dac, APaletteLoadRecoloursTheImageAlreadyShownAtTheNextLatch) {
    Machine machine(MachineSettings{.start_mode = VideoMode::graphics320x200});
    testing::RecordingSink sink;
    machine.attach_sink(&sink);
    machine.vga_memory()[100] = 7;
    // This first latch keeps the palette as it was, to compare with the one taken after the DAC
    // writes.
    machine.wait_for_retrace();
    machine.out8(kPortDacWriteIndex, 7);
    for (const uint8_t level : std::array<uint8_t, 3>{63, 0, 0}) machine.out8(kPortDacData, level);
    machine.wait_for_retrace();
    ASSERT_EQ(sink.images.size(), 2u);
    // Latched pixels are palette indices, not colours, so a palette change leaves them equal.
    EXPECT_EQ(sink.images[0].pixels, sink.images[1].pixels);
    // Entry 7 starts at byte 7 * 3 = 21, its red level.
    EXPECT_EQ(sink.images[1].dac6[21], 63);
    EXPECT_NE(sink.images[0].dac6[21], 63);
}

TEST(Vga, WindowCopyChangesExactlyItsBytes) {
    Machine machine;
    std::vector<uint8_t> frame(65536, 0xAB);
    common::show_window(machine, common::frame_view(frame.data()), 13831, 36664);
    const uint8_t* vga = machine.vga_memory();
    for (int i = 0; i < 65536; ++i) {
        // The window ends before byte 13831 + 36664 = 50495, so 50494 is the last byte that
        // changes.
        const bool inside = i >= 13831 && i < 13831 + 36664;
        ASSERT_EQ(vga[i], inside ? 0xAB : 0) << i;
    }
}

TEST(Vga, ACopyOutsideItsSourceOrVgaMemoryIsAFaultAndCopiesNothing) {
    Machine machine;
    // The source is longer than the 65536 bytes of VGA memory, so a copy can fit the source and
    // still overrun the destination: 65000 + 537 = 65537.
    const std::vector<uint8_t> frame(70000, 0xAB);
    const struct {
        const char* name;
        size_t source_bytes;
        uint32_t offset, length;
    } cases[] = {
        {"past the source", 64000, 63000, 1001},
        {"starts past the source", 64000, 64001, 0},
        {"past VGA memory", 70000, 65000, 537},
        {"a length that wraps", 70000, 10, 0xFFFFFFFFu},
    };
    // Each case misses by little: 63000 + 1001 is one byte too many, an offset past the end faults
    // even with length 0, and 10 + 0xFFFFFFFF would wrap to 9 in 32-bit arithmetic and pass a
    // careless check.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::span<const uint8_t> source(frame.data(), c.source_bytes);
        EXPECT_THROW(machine.present_to_vga(source, c.offset, c.length), MachineFault);
    }
    EXPECT_EQ(std::count(machine.vga_memory(), machine.vga_memory() + 65536, 0xAB), 0);
}

TEST(Vga, ModeSetsClearTheScreen) {
    Machine machine;
    machine.dos_print("hello$");
    machine.bios_set_mode(VideoMode::graphics320x200);
    machine.vga_memory()[5] = 9;
    // Setting the mode that is already active clears the screen as well.
    machine.bios_set_mode(VideoMode::graphics320x200);
    EXPECT_EQ(machine.vga_memory()[5], 0);
    machine.bios_set_mode(VideoMode::text80x25);
    EXPECT_EQ(testing::text_row(machine.vga(), 0), "");
    EXPECT_EQ(machine.vga().cursor_column(), 0);
}

TEST(Keyboard, AWaitingKeyStaysWaitingAfterAnyNumberOfChecks) {
    Machine machine(MachineSettings{.key_press_ticks = {1000}});
    EXPECT_FALSE(machine.bios_key_waiting());
    // A unit of busy_wait lasts two ticks, so 500 units reach the key's time exactly.
    machine.busy_wait(500);  // t = 1000: the scripted key has come
    // The check only looks at the buffer; if it took the key, the second pass would fail.
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(machine.bios_key_waiting());
    EXPECT_EQ(machine.keys_waiting(), 1u);
}

TEST(Keyboard, TheBufferHoldsFifteenKeys) {
    Machine machine;
    // Presses 16 to 20 find the buffer full and are dropped. Equal keys are not merged; each takes
    // its own place.
    for (int i = 0; i < 20; ++i) machine.press_key(0x1C0D);
    EXPECT_EQ(machine.keys_waiting(), 15u);
}

TEST(Memory, ARequestBeyondThePoolFailsAndTheEndReleasesIt) {
    Machine machine(MachineSettings{.memory_pool_bytes = 1000});
    EXPECT_NE(machine.allocate_extended(600), nullptr);
    // 600 + 401 is one byte over the pool. The refused request uses nothing up, so the 400 bytes
    // that remain can still be had.
    EXPECT_EQ(machine.allocate_extended(401), nullptr);
    EXPECT_NE(machine.allocate_extended(400), nullptr);
    machine.release_program_memory();
    EXPECT_NE(machine.allocate_extended(1000), nullptr);
}

TEST(Dos, PrintWritesUpToTheDollarAtTheCursorAndToTheHost) {
    std::string host;
    MachineSettings settings;
    settings.on_print = [&](std::string_view text) { host += text; };
    Machine machine(settings);
    machine.dos_print("Cannot open file$ignored");
    // The second print goes on at column 16, where the first one stopped; the dollar itself takes
    // no column.
    machine.dos_print("!$");
    EXPECT_EQ(testing::text_row(machine.vga(), 0), "Cannot open file!");
    EXPECT_EQ(host, "Cannot open file!");
    EXPECT_EQ(machine.vga().cursor_column(), 17);
}

TEST(Dos, EndUnwindsWithTheReturnCode) {
    Machine machine;
    try {
        machine.dos_end(7);
    } catch (const ProgramEnded& ended) {
        EXPECT_EQ(ended.exit_code, 7);
        return;
    }
    // Reached only if dos_end returns, since the handler above leaves the test.
    FAIL();
}

TEST(ResidentPrograms, MultiplexAndFarCalls) {
    Machine machine;
    Registers registers{.ax = 0x1234};
    machine.int2f(registers);  // nobody resident: nothing changes
    EXPECT_EQ(registers.ax, 0x1234);

    // A handler returns true only for a request it has dealt with; false leaves the registers to
    // whoever else may answer.
    machine.install_multiplex_handler([](Machine&, Registers& r) {
        if (r.ax != 0x1234) return false;
        r.ax = 0;
        return true;
    });
    machine.int2f(registers);
    EXPECT_EQ(registers.ax, 0);

    uint16_t received = 0;
    machine.register_far_entry(
        {0x2000, 0x10}, [&](Machine&, Registers&, uint16_t argument) { received = argument; });
    machine.far_call({0x2000, 0x10}, 3, registers);
    EXPECT_EQ(received, 3);
    // The far call alone accounts for these 2000 ticks, so the two int2f calls before it took no
    // time.
    EXPECT_EQ(machine.now_ticks(), 2000u);
    // An entry is found by its exact address; one byte further on is a fault, not a silent return.
    EXPECT_THROW(machine.far_call({0x2000, 0x11}, 0, registers), MachineFault);
}

TEST(ResidentPrograms, ConventionalMemoryIsBoundsChecked) {
    Machine machine;
    ConventionalMemory& memory = machine.conventional_memory();
    memory.write_far_pointer({0x1000, 289}, {0x1234, 0x5678});
    // A far pointer is stored with its offset word first, so a 16-bit read at its address gives
    // 0x5678.
    EXPECT_EQ(memory.read16({0x1000, 289}), 0x5678);
    EXPECT_EQ(memory.read_far_pointer({0x1000, 289}), (FarAddress{0x1234, 0x5678}));
    // Segment * 16 + offset is 0x10FFEF here, beyond the first megabyte.
    EXPECT_THROW(memory.read16({0xFFFF, 0xFFFF}), MachineFault);
}

}  // namespace
}  // namespace lanterns::machine
