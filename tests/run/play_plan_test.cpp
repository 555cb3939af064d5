// A plan played: the runner's words to a plan, the plan's sound given only
// when it has sound to give, and a count that a pacer can end early.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "base/exit_codes.h"
#include "run/play_plan.h"
#include "support/test_support.h"

namespace lanterns::run {
namespace {

// Counts single floats, not stereo pairs. That is enough here, where totals are compared with each
// other and with zero.
struct CountingAudio : player::AudioSink {
    void on_audio(std::span<const float> stereo) override { floats += stereo.size(); }
    size_t floats = 0;
};

// Several of these can write to one log, and the order of names in it then shows the order in
// which they were called. The log belongs to the caller and must outlive the sink.
struct NotingSink : machine::LatchSink {
    NotingSink(std::string sink_name, std::vector<std::string>& sink_log)
        : name(std::move(sink_name)), log(&sink_log) {}
    void on_latch(const machine::LatchedImage&, machine::InputPort&) override {
        log->push_back(name);
    }
    std::string name;
    std::vector<std::string>* log;
};

// Asks for a stop at its `stop_at`th latch.
struct StoppingPacer : machine::LatchSink {
    explicit StoppingPacer(int at) : stop_at(at) {}
    void on_latch(const machine::LatchedImage&, machine::InputPort& input) override {
        // Testing for equality asks for the stop once, even if more latches arrive after it.
        if (++latches == stop_at) input.request_stop(base::kExitInterrupted);
    }
    int stop_at;
    int latches = 0;
};

// Adds the test's own data folder and a key press one second into the run to the words given.
std::vector<std::string> words_in(const testing::TempDir& folder, std::vector<std::string> words) {
    words.insert(words.end(), {"--data", folder.path().string(), "--key-at", "1"});
    return words;
}

TEST(PlayPlan, TheRunnersWordsPlanOrSayWhatWillNotDo) {
    testing::TempDir folder;
    struct Case {
        std::vector<std::string> words;
        std::string line;
    };
    const Case refused[] = {
        {{}, "no command"},
        {{"run", "nosuch"}, "unknown program nosuch"},
        {{"run", "closing", "--data", (folder.path() / "none").string()},
         "--data " + (folder.path() / "none").string() + ": no such folder"},
    };
    for (const Case& c : refused) {
        const Result<PlannedRun> planned = plan_words(c.words, {.folder = folder.path()});
        ASSERT_FALSE(planned) << c.line;
        // Compares the start of the message, as an unknown program's goes on to list the programs
        // there are.
        EXPECT_TRUE(planned.error().starts_with(c.line)) << planned.error();
    }
    const Result<PlannedRun> planned =
        plan_words({"run", "closing", "--no-player"}, {.folder = folder.path()});
    ASSERT_TRUE(planned) << planned.error();
    EXPECT_TRUE(planned->options.no_player);
    // No --data was given, so the folder handed to plan_words becomes the machine's current
    // directory.
    EXPECT_EQ(planned->plan.settings.machine.current_directory, folder.path());
    EXPECT_FALSE(planned->plan.audible);
}

// The same words with and without --mute: the sinks see every latch in their
// phases either way, and the audio sinks hear the run only when it has sound.
TEST(PlayPlan, SinksWatchInTheirPhasesAndTheSoundGoesOnlyWhereThePlanHasSound) {
    testing::TempDir folder;
    for (const bool mute : {false, true}) {
        std::vector<std::string> words = words_in(folder, {"run", "opening"});
        if (mute) words.push_back("--mute");
        Result<PlannedRun> planned = plan_words(words, {.folder = folder.path()});
        ASSERT_TRUE(planned) << planned.error();
        std::vector<std::string> log;
        NotingSink pacer("paces", log), observer("observes", log);
        CountingAudio first, second;
        RunWatchers watchers;
        // The pacer is added first although the observer is expected first in the log. It is the
        // phase that decides the order of calls, not the order of adding.
        watchers.add(Phase::paces, &pacer);
        watchers.add(Phase::observes, &observer);
        watchers.add_audio(&first);
        watchers.add_audio(&second);
        const RunOutcome outcome = play_plan(planned->plan, watchers);
        EXPECT_EQ(outcome.exit_code, 0);
        // Stops the test before log[0] and log[1] are read from a log that is too short.
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[0], "observes");
        EXPECT_EQ(log[1], "paces");
        EXPECT_EQ(first.floats, second.floats);
        EXPECT_EQ(first.floats > 0, !mute);
    }
}

TEST(PlayPlan, APacersStopEndsTheCountWhereItStopped) {
    testing::TempDir folder;
    Result<PlannedRun> planned =
        plan_words(words_in(folder, {"run", "opening"}), {.folder = folder.path()});
    ASSERT_TRUE(planned) << planned.error();
    auto song = song_of(planned->options);
    ASSERT_TRUE(song) << song.error();
    StoppingPacer pacer(5);
    // The latch that asks for the stop still counts, so a stop at the fifth gives 5 and not 4.
    EXPECT_EQ(count_refreshes(planned->plan.settings, std::move(*song), &pacer), 5u);
    // The first count took the song by move, so the second needs a fresh one. Run without the
    // pacer, the same plan must go beyond 5, which proves that the stop ended the first count and
    // not the program.
    auto again = song_of(planned->options);
    ASSERT_TRUE(again) << again.error();
    EXPECT_GT(count_refreshes(planned->plan.settings, std::move(*again)), 5u);
}

}  // namespace
}  // namespace lanterns::run
