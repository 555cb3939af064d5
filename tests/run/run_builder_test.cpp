// The run builder: the order its sinks see each latch in, the counting pass,
// the stop at a failed program, a fault, and what the program table says.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "common/program.h"
#include "machine/timing.h"
#include "player/audio_sink.h"
#include "run/run_builder.h"
#include "support/test_support.h"

namespace lanterns::run {
namespace {

using machine::VideoMode;

// Notes its name, and how far the sound had got, at each latch.
struct NotingSink : machine::LatchSink {
    // The log and the track are held by address, so both must outlive the sink. A null track
    // switches off the sound check in on_latch.
    NotingSink(std::string sink_name, std::vector<std::string>& sink_log,
               const player::SoundTrack* track)
        : name(std::move(sink_name)), log(&sink_log), sound(track) {}
    void on_latch(const machine::LatchedImage& image, machine::InputPort&) override {
        log->push_back(name);
        // The sound must have put out at least the frames due at the start of the latched refresh.
        // If it lags, an extra entry goes into the log, so a plain comparison of the log with the
        // expected names also catches late sound.
        if (sound != nullptr &&
            sound->frames_out() < player::frames_due(machine::refresh_start_ticks(image.refresh))) {
            log->push_back(name + " before the sound");
        }
    }
    std::string name;
    std::vector<std::string>* log;
    const player::SoundTrack* sound;
};

// Counts single floats, two to a stereo frame, which is why the expected totals are twice the
// frame count.
struct DroppingAudio : player::AudioSink {
    void on_audio(std::span<const float> stereo) override { floats += stereo.size(); }
    size_t floats = 0;
};

std::unique_ptr<player::MusicSong> bundled_song() {
    auto song = player::load_music_song(std::nullopt);
    // The streamed text is evaluated only when the check fails, so error() is not asked of a song
    // that loaded. A failed load marks the test as failed but lets it go on with a null song.
    EXPECT_TRUE(song) << song.error();
    return song ? std::move(*song) : nullptr;
}

// Three waits give three latches, and a run that ends without a fault adds a final one. A run of
// this program alone therefore latches 4 times, and a latch count below 3 shows that it never ran.
const Program kThreeRefreshes{"three",
                              [](machine::Machine& machine) {
                                  for (int i = 0; i < 3; ++i) machine.wait_for_retrace();
                                  return 0;
                              },
                              VideoMode::graphics320x200,
                              {}};
// The $ ends a DOS print string and is not part of the message, so the tests expect the text
// without it.
const Program kFailureStop{"fails",
                           [](machine::Machine& machine) {
                               return common::run_program(machine, [](common::Host& host) {
                                   host.failure_stop("Cannot go on$");
                               });
                           },
                           VideoMode::text80x25,
                           {}};
// The tests run this in a fresh, empty folder, so the open fails and ends the program with the
// file layer's message.
const Program kMissingFile{"opens",
                           [](machine::Machine& machine) {
                               return common::run_program(machine, [](common::Host& host) {
                                   host.open_data_file("GONE.DAT");
                               });
                           },
                           VideoMode::text80x25,
                           {}};

const Program kStrayFarCall{"strays",
                            [](machine::Machine& machine) {
                                machine::Registers registers;
                                // The call to 1234:0010 raises the machine fault, so the return
                                // below it is not what decides the run's exit code.
                                machine.far_call({0x1234, 0x0010}, 0, registers);
                                return 0;
                            },
                            VideoMode::graphics320x200,
                            {}};

TEST(RunBuilder, SinksSeeEachLatchInPhaseOrderWithTheSoundCaughtUp) {
    testing::TempDir folder;
    RunBuilder run(
        {.programs = {&kThreeRefreshes}, .machine = {.current_directory = folder.path()}},
        bundled_song());
    std::vector<std::string> log;
    // The three sinks write to one shared log, which is what makes their order within a latch
    // visible.
    NotingSink pacer("paces", log, run.sound()), recorder("records", log, run.sound()),
        observer("observes", log, run.sound());
    DroppingAudio audio;
    // Attached back to front: the phases, not the calls, set the order.
    run.attach(Phase::paces, &pacer);
    run.attach(Phase::records, &recorder);
    run.attach_audio(&audio);
    run.attach(Phase::observes, &observer);
    const RunOutcome outcome = run.play();
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(outcome.fault, std::nullopt);
    // Three waits and the final latch.
    ASSERT_EQ(run.machine().latched_refreshes(), 4u);
    std::vector<std::string> expected;
    // Four latches by three sinks make 12 entries. A swapped phase changes their order, and a late
    // sound makes the log longer.
    for (int latch = 0; latch < 4; ++latch)
        expected.insert(expected.end(), {"observes", "records", "paces"});
    EXPECT_EQ(log, expected);
    // The sound runs one refresh past the final latch.
    EXPECT_EQ(audio.floats, 2 * player::frames_due(5 * machine::kTicksPerRefresh));
}

TEST(RunBuilder, CountingPassCountsTheLatchesOfTheRunItCounts) {
    testing::TempDir folder;
    // The opening waits for the song's counter and ends at a key press.
    const RunSettings settings{.programs = {find_program("opening")},
                               .machine = {.current_directory = folder.path(),
                                           .key_press_ticks = {2 * machine::kDotClockHz}}};
    // Each pass takes ownership of its song, so each gets one loaded afresh rather than one
    // already played.
    const uint64_t counted = count_refreshes(settings, bundled_song());
    RunBuilder run(settings, bundled_song());
    std::vector<std::string> log;
    NotingSink observer("observes", log, nullptr);
    DroppingAudio audio;
    run.attach(Phase::observes, &observer);
    run.attach_audio(&audio);
    EXPECT_EQ(run.play().exit_code, 0);
    // At about 70 refreshes a second, the 2 seconds before the key take some 140. A lower count
    // would mean that the opening ended before the key, and two equal but short counts would prove
    // little.
    EXPECT_GT(counted, 2 * 70u);
    EXPECT_EQ(log.size(), counted);
    EXPECT_EQ(run.machine().latched_refreshes(), counted);
}

TEST(RunBuilder, StopsAtTheFirstProgramThatFailsAndSaysWhy) {
    testing::TempDir folder;
    RunBuilder run({.programs = {&kFailureStop, &kThreeRefreshes},
                    .machine = {.current_directory = folder.path()}},
                   nullptr);
    ::testing::internal::CaptureStderr();
    const RunOutcome outcome = run.play();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(outcome.exit_code, 1);
    // The line is made of the failed program's table name and its message, with the newline added
    // by the run.
    EXPECT_EQ(said, "lanterns: fails: Cannot go on\n");
    // The second program never ran: only the final latch.
    EXPECT_EQ(run.machine().latched_refreshes(), 1u);
}

// The outcome carries what the program said and the file layer's cause,
// for a caller that says them in its own words, whether or not the run
// writes them to standard error.
TEST(RunBuilder, TheOutcomeHoldsTheFailedProgramsMessageAndItsCause) {
    for (const bool reported : {true, false}) {
        testing::TempDir folder;
        // The failing program comes second, so the single report expected below also shows that a
        // program which succeeds silently leaves none.
        RunBuilder run({.programs = {&kThreeRefreshes, &kMissingFile},
                        .machine = {.current_directory = folder.path()},
                        .report_dos_print = reported},
                       nullptr);
        ::testing::internal::CaptureStderr();
        const RunOutcome outcome = run.play();
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(outcome.exit_code, 1);
        // Stops the test here if the list is empty, since the next line takes a reference to its
        // first element.
        ASSERT_EQ(outcome.reports.size(), 1u);
        const ProgramReport& report = outcome.reports[0];
        EXPECT_EQ(report.program, "opens");
        EXPECT_EQ(report.printed, "Cannot open file");
        EXPECT_EQ(report.cause, "GONE.DAT: no such file in " + folder.path().string());
        // Only the standard error depends on the setting: the program's words with the cause in
        // brackets, or nothing. The report checked above is the same both times.
        EXPECT_EQ(said,
                  reported ? "lanterns: opens: Cannot open file (" + report.cause + ")\n" : "");
    }
}

TEST(RunBuilder, AMachineFaultEndsTheRunAndIsReported) {
    testing::TempDir folder;
    RunBuilder run({.programs = {&kStrayFarCall, &kThreeRefreshes},
                    .machine = {.current_directory = folder.path()}},
                   nullptr);
    const RunOutcome outcome = run.play();
    EXPECT_EQ(outcome.exit_code, 1);
    // The lines below dereference the fault, so the test must stop here without one.
    ASSERT_TRUE(outcome.fault);
    // The fault names the address of the call as segment and offset, in four hex digits each.
    EXPECT_NE(outcome.fault->find("1234:0010"), std::string::npos) << *outcome.fault;
    // A fault leaves out the final latch as well as the second program. After a program that
    // merely fails, the final latch still comes and the count is 1.
    EXPECT_EQ(run.machine().latched_refreshes(), 0u);
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(report_machine_fault(outcome));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "lanterns: machine fault: " + *outcome.fault + "\n");
    // An outcome without a fault returns false, so a caller can tell whether there was anything to
    // report.
    EXPECT_FALSE(report_machine_fault(RunOutcome{}));
}

TEST(RunBuilder, WithoutThePlayerThereIsNoSongAndNoAnswerOnTheMultiplex) {
    testing::TempDir folder;
    // A song is handed over all the same, to show that the setting alone keeps the player out.
    RunBuilder run({.programs = {&kThreeRefreshes},
                    .machine = {.current_directory = folder.path()},
                    .resident_player = false},
                   bundled_song());
    EXPECT_EQ(run.sound(), nullptr);
    machine::Registers registers{.ax = 0x5654, .bx = 0x5472, .cx = 0x6163};
    run.machine().int2f(registers);
    // An answer would have changed ax, so finding the value put in means that nobody took the
    // call.
    EXPECT_EQ(registers.ax, 0x5654);
}

TEST(ProgramTable, StartModesAndDataFilesOfARun) {
    struct Case {
        std::vector<std::string_view> programs;
        VideoMode start_mode;
        std::vector<std::string> data_files;
    };
    // The whole show starts in text mode like its first program, though three of its programs
    // start in graphics when run alone. Lenses and vectors share LANTERNS.05H, which the full list
    // names once, in order of first use.
    const Case cases[] = {
        {{"opening", "lenses", "vectors", "strokes", "closing"},
         VideoMode::text80x25,
         {"LANTERNS.05H", "LANTERNS.04H"}},
        {{"opening"}, VideoMode::text80x25, {}},
        {{"closing"}, VideoMode::text80x25, {}},
        {{"lenses"}, VideoMode::graphics320x200, {"LANTERNS.05H"}},
        {{"vectors"}, VideoMode::graphics320x200, {"LANTERNS.05H"}},
        {{"strokes"}, VideoMode::graphics320x200, {"LANTERNS.04H"}},
    };
    for (const Case& c : cases) {
        std::vector<const Program*> programs;
        for (std::string_view name : c.programs) {
            programs.push_back(find_program(name));
            // An unknown name gives null, which must not reach the two functions under test.
            ASSERT_NE(programs.back(), nullptr) << name;
        }
        SCOPED_TRACE(std::string(c.programs.front()) + " and " +
                     std::to_string(c.programs.size() - 1) + " more");
        EXPECT_EQ(start_mode_of(programs), c.start_mode);
        EXPECT_EQ(data_files_of(programs), c.data_files);
    }
    EXPECT_EQ(find_program("LANTERNS"), nullptr);
    ASSERT_EQ(show_programs().size(), 5u);
    EXPECT_EQ(show_programs().front().name, "opening");
    EXPECT_EQ(show_programs().back().name, "closing");
}

}  // namespace
}  // namespace lanterns::run
