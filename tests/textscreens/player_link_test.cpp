// The link to the music player, against stand-in players: what it sends, how
// it waits, and what counts as no player at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "fake_player.h"
#include "support/test_support.h"
#include "textscreens/closing.h"
#include "textscreens/opening.h"
#include "textscreens/player_link.h"

namespace lanterns::textscreens {
namespace {

using testing::FakePlayer;

constexpr machine::FarAddress kBlock{0x2000, 0x0100};

// Reads a word straight from the block, past the link; 293 is the counter's low word and 295 its
// high word.
uint16_t counter_word(machine::Machine& machine, uint16_t field) {
    return machine.conventional_memory().read16(
        {kBlock.segment, static_cast<uint16_t>(kBlock.offset + field)});
}

TEST(PlayerLink, SendsZeroThreeThenTwoUntilTheLowWordIs25AndClearsTheCounterAroundTheWait) {
    machine::Machine machine(testing::program_settings("."));
    FakePlayer player;
    player.install(machine);
    PlayerLink link(machine);
    ASSERT_TRUE(start_music(link));

    const std::vector<FakePlayer::Call>& calls = *player.calls;
    // One call each for commands 0 and 3, then 25 of command 2, since the low word grows by 1 from
    // 0 with each.
    ASSERT_EQ(calls.size(), 2u + 25u);
    EXPECT_EQ(calls[0].code, protocol::kCommandStopAndRewind);
    EXPECT_EQ(calls[1].code, protocol::kCommandStartPlaying);
    for (size_t i = 2; i < calls.size(); ++i)
        EXPECT_EQ(calls[i].code, protocol::kCommandUpdateCounter) << i;
    for (const FakePlayer::Call& call : calls) EXPECT_EQ(call.es_si, kBlock);
    // The player left 0xBEEF after command 3; the wait stored 0 first ...
    EXPECT_EQ(calls[2].counter_low, 0);
    EXPECT_EQ(calls[2].counter_high, 0);
    // ... and stores 0 again when the low word reached 25 (the high word was 1).
    EXPECT_EQ(counter_word(machine, 293), 0);
    EXPECT_EQ(counter_word(machine, 295), 0);
    EXPECT_EQ(machine.now_ticks(), 27u * 2000u);  // each call of the entry takes 2000 ticks

    // Low word 19h and high word 1 must combine to 65561: reading the counter uses both words,
    // although the wait goes by the low one alone.
    machine.conventional_memory().write16({kBlock.segment, kBlock.offset + 293}, 0x0019);
    machine.conventional_memory().write16({kBlock.segment, kBlock.offset + 295}, 0x0001);
    EXPECT_EQ(link.read_counter(), 0x00010019u);
}

TEST(PlayerLink, TheScreensSendNothingAfterTheStartUp) {
    for (const auto run : {run_opening, run_closing}) {
        machine::Machine machine(testing::program_settings("."));
        FakePlayer player;
        player.install(machine);
        EXPECT_EQ(run(machine), 0);
        // The whole screen has run by now, so a total still at 27 means that drawing and leaving
        // it sent nothing more.
        ASSERT_EQ(player.calls->size(), 27u);
        EXPECT_EQ(player.calls->back().code, protocol::kCommandUpdateCounter);
        EXPECT_EQ(counter_word(machine, 293), 0);
    }
}

TEST(PlayerLink, GivesUpWaitingOnACounterThatNeverGetsThere) {
    machine::Machine machine(testing::program_settings("."));
    FakePlayer player;
    // With a step of 0 command 2 writes 0 every time, so the low word never reaches 25 and only
    // the time limit can end the wait.
    player.counter_step = 0;
    player.install(machine);
    PlayerLink link(machine);
    ASSERT_TRUE(link.find());
    link.wait_for_counter();
    EXPECT_GE(machine.now_ticks(), kCounterWaitLimitTicks);
    // A call takes 2000 ticks, so the wait may overrun its limit by less than one call.
    EXPECT_LT(machine.now_ticks(), kCounterWaitLimitTicks + 2000);
    // Command 2 put 1 here on each call; 0 shows that giving up clears the counter too.
    EXPECT_EQ(counter_word(machine, 295), 0);
}

struct NoPlayerCase {
    std::string name;
    std::function<void(machine::Machine&, FakePlayer&)> set_up;
};

TEST(PlayerLink, NoAnswerAnotherAnswerOrABlockInSegmentZeroCountAsNoPlayer) {
    // Applies the change before install(), which copies the reply and the block address; a later
    // change would not reach the machine. The returned function keeps its own copy of the change,
    // as it outlives this call.
    const auto with = [](std::function<void(FakePlayer&)> change) {
        return [change](machine::Machine& machine, FakePlayer& player) {
            change(player);
            player.install(machine);
        };
    };
    // Each answering case spoils one thing and keeps the other defaults, so no other mismatch can
    // hide a check that is missing.
    const std::vector<NoPlayerCase> cases = {
        {"no player", [](machine::Machine&, FakePlayer&) {}},
        {"AX answered 1", with([](FakePlayer& p) { p.reply.ax = 0x0001; })},
        {"BX answered 3F18h", with([](FakePlayer& p) { p.reply.bx = 0x3F18; })},
        {"CX answered 1342h", with([](FakePlayer& p) { p.reply.cx = 0x1342; })},
        {"block at 0000:0600", with([](FakePlayer& p) {
             // The registers answer correctly here; only the segment of the block gives the player
             // away.
             p.block = {0x0000, 0x0600};
         })},
    };
    for (const NoPlayerCase& c : cases) {
        for (const auto run : {run_opening, run_closing}) {
            SCOPED_TRACE(c.name + (run == run_opening ? ", opening" : ", closing"));
            machine::Machine machine(testing::program_settings("."));
            FakePlayer player;
            c.set_up(machine, player);
            // Neighbouring bytes differ (0, 13, 26, and 4 at i = 20 after wrapping), so a cleared
            // or redrawn area would show.
            for (size_t i = 0; i < machine::kVgaMemoryBytes; ++i)
                machine.vga_memory()[i] = static_cast<uint8_t>(i * 13);
            // The index write selects palette entry 1, and the data byte that follows is its red
            // component.
            machine.out8(machine::kPortDacWriteIndex, 1);
            machine.out8(machine::kPortDacData, 63);
            // A copy, because vga_memory() points at the live bytes and would otherwise be
            // compared with itself.
            const std::vector<uint8_t> vga_before(machine.vga_memory(),
                                                  machine.vga_memory() + 65536);
            const machine::Dac6 dac_before = machine.vga().dac6();

            EXPECT_EQ(run(machine), 0);
            EXPECT_TRUE(player.calls->empty());
            // Not even one command's 2000 ticks may pass: the screen ends without waiting.
            EXPECT_EQ(machine.now_ticks(), 0u);
            EXPECT_EQ(machine.vga().mode(), machine::VideoMode::graphics320x200);
            EXPECT_EQ(machine.vga().dac6(), dac_before);
            EXPECT_TRUE(std::equal(vga_before.begin(), vga_before.end(), machine.vga_memory()));

            // The same refusal seen on the link itself: after a failed find() a command and a wait
            // must return without reaching the entry, and the counter reads as 0.
            PlayerLink link(machine);
            EXPECT_FALSE(link.find());
            link.send_command(protocol::kCommandStartPlaying);
            link.wait_for_counter();
            EXPECT_EQ(link.read_counter(), 0u);
            EXPECT_TRUE(player.calls->empty());
        }
    }
}

}  // namespace
}  // namespace lanterns::textscreens
