// The resident player through its protocol only: the INT 2Fh check, the
// control block and the command entry, with the machine's clock driving its
// 50 Hz timer.
#include <gtest/gtest.h>

#include <memory>

#include "machine/machine.h"
#include "player/resident_player.h"

namespace lanterns::player {
namespace {

using machine::FarAddress;
using machine::Registers;

constexpr uint64_t kTimerTicks = 503500;

FarAddress at(FarAddress base, uint16_t offset) {
    return {base.segment, static_cast<uint16_t>(base.offset + offset)};
}

// A player's user, as software would be: finds the block, calls the entry.
class PlayerUser {
  public:
    explicit PlayerUser(machine::Machine& machine) : machine_(machine) {
        Registers check{.ax = 0x5654, .bx = 0x5472, .cx = 0x6163};
        machine_.int2f(check);
        answer_ = check;
        block_ = machine_.conventional_memory().read_far_pointer(
            {check.es, static_cast<uint16_t>(check.di - 4)});
    }
    void command(uint16_t code) {
        Registers registers{.si = block_.offset, .es = block_.segment};
        machine_.far_call(machine_.conventional_memory().read_far_pointer(at(block_, 289)), code,
                          registers);
    }
    uint32_t counter() {
        auto& memory = machine_.conventional_memory();
        return (uint32_t{memory.read16(at(block_, 295))} << 16) | memory.read16(at(block_, 293));
    }
    // Moves the clock to `ticks`, an even number of ticks from now.
    void wait_until(uint64_t ticks) {
        EXPECT_EQ((ticks - machine_.now_ticks()) % 2, 0u);
        machine_.busy_wait((ticks - machine_.now_ticks()) / 2);
        EXPECT_EQ(machine_.now_ticks(), ticks);
    }

    Registers answer_;
    FarAddress block_;

  private:
    machine::Machine& machine_;
};

TEST(ResidentPlayer, AnswersTheCheckWithItsControlBlockAndCommandEntry) {
    machine::Machine machine;
    ResidentPlayer player;
    player.install(machine);
    PlayerUser user(machine);
    EXPECT_EQ(user.answer_.ax, 0x0000);
    EXPECT_EQ(user.answer_.bx, 0x3F17);
    EXPECT_EQ(user.answer_.cx, 0x1343);
    EXPECT_NE(user.block_.segment, 0);
    // The entry that the block names is this player's: command 3 starts it.
    EXPECT_FALSE(player.playing());
    user.command(3);
    EXPECT_TRUE(player.playing());

    Registers other{.ax = 0x1600, .bx = 0x5472, .cx = 0x6163};
    machine.int2f(other);
    EXPECT_EQ(other.ax, 0x1600);  // not its call: passed on, unanswered
    EXPECT_EQ(other.es, 0);
}

TEST(ResidentPlayerDeathTest, InstallingTwiceStopsABuildWithChecks) {
#if defined(LANTERNS_CHECKS) || !defined(NDEBUG)
    machine::Machine machine;
    ResidentPlayer player;
    player.install(machine);
    EXPECT_DEATH(player.install(machine), "invariant failed: !state_->installed");
#else
    GTEST_SKIP() << "invariant checks are compiled out of this build";
#endif
}

TEST(ResidentPlayer, TheCounterCountsTimerTicksWhilePlayingAndShowsThemOnCommandTwo) {
    machine::Machine machine;
    ResidentPlayer player;
    player.install(machine);
    PlayerUser user(machine);
    user.command(0);
    user.command(3);
    EXPECT_EQ(machine.now_ticks(), 4000u);  // 2000 ticks a call
    EXPECT_TRUE(player.playing());

    user.wait_until(10 * kTimerTicks);  // the tenth tick falls on this very instant
    EXPECT_EQ(user.counter(), 0u);      // the block changes only on command 2
    user.command(2);
    EXPECT_EQ(user.counter(), 10u);

    user.command(3);  // already playing: it carries on
    user.wait_until(15 * kTimerTicks - 2000);
    user.command(2);  // the fifteenth tick comes during the call, before the entry runs
    EXPECT_EQ(user.counter(), 15u);

    user.command(0);  // stops and rewinds, leaving the block as it is
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(user.counter(), 15u);
    user.wait_until(30 * kTimerTicks);
    user.command(2);
    EXPECT_EQ(user.counter(), 0u);  // no counting while stopped

    user.command(7);  // unknown: ignored
    user.command(3);
    user.wait_until(30 * kTimerTicks + 65539 * kTimerTicks);
    user.command(2);
    EXPECT_EQ(user.counter(), 65539u);  // into the high word
    EXPECT_EQ(user.counter() >> 16, 1u);
}

// A song that moves three steps a tick and notes its rewinds.
class StepSong final : public Song {
  public:
    explicit StepSong(int* rewinds) : rewinds_(rewinds) {}
    void rewind(uint64_t) override {
        position_ = 0;
        ++*rewinds_;
    }
    void play_tick(uint64_t) override { position_ += 3; }
    uint32_t position(uint64_t) override { return position_; }

  private:
    int* rewinds_;
    uint32_t position_ = 100;
};

TEST(ResidentPlayer, TheCounterFollowsTheSongItPlays) {
    machine::Machine machine;
    int rewinds = 0;
    ResidentPlayer player(std::make_unique<StepSong>(&rewinds));
    player.install(machine);
    PlayerUser user(machine);
    user.command(2);
    EXPECT_EQ(user.counter(), 100u);
    user.command(0);
    EXPECT_EQ(rewinds, 1);
    user.command(3);
    user.wait_until(4 * kTimerTicks);
    user.command(2);
    EXPECT_EQ(user.counter(), 12u);
}

}  // namespace
}  // namespace lanterns::player
