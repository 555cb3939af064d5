// The bundled tune against the show it plays under, with the bundled sample
// data: the whole show runs once on the machine, the music rendered along
// its clock, and what the picture did and where the song was are noted at
// every latch. From that run come the picture's landmarks (the parts'
// starts and the moments its scene changes), pinned below, so that a change
// to the sample data or the programs that moves one shows here first; then
// the tune is held to them: each of its sections begins at a landmark, the
// sound never falls silent, and the show ends where a phrase does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/timing.h"
#include "player/music_song.h"
#include "player/tune/instruments.h"
#include "player/tune/score.h"
#include "run/program_table.h"
#include "run/run_builder.h"

namespace lanterns::player {
namespace {

// The instant a refresh begins at, in seconds from the start.
double refresh_seconds(uint64_t refresh) {
    return static_cast<double>(refresh * machine::kTicksPerRefresh) /
           static_cast<double>(machine::kDotClockHz);
}

// What one latch showed, and where the song was at that instant.
struct Seen {
    uint64_t refresh = 0;
    bool text_mode = false;
    bool palette_loaded = false;  // the DAC differs from the latch before
    bool black = false;           // every pixel shows black
    double changed = 0;           // share of the pixels that differ from the latch before
    int order = -1;               // the song's order entry; -1 while it is stopped
    int row = 0;                  // and its row
};

class ShowWatch : public machine::LatchSink, public AudioSink {
  public:
    explicit ShowWatch(const SoundTrack& track) : track_(track) {}

    void on_latch(const machine::LatchedImage& image, machine::InputPort&) override {
        Seen seen;
        seen.refresh = image.refresh;
        seen.text_mode = image.mode == machine::VideoMode::text80x25;
        if (!seen.text_mode) {
            seen.black = std::all_of(image.pixels.begin(), image.pixels.end(), [&](uint8_t i) {
                return image.dac6[3 * i] == 0 && image.dac6[3 * i + 1] == 0 &&
                       image.dac6[3 * i + 2] == 0;
            });
        }
        if (have_previous_) {
            seen.palette_loaded = image.dac6 != previous_.dac6;
            int changed = 0;
            for (int i = 0; i < machine::kScreenBytes; ++i)
                changed += image.pixels[i] != previous_.pixels[i];
            seen.changed = static_cast<double>(changed) / machine::kScreenBytes;
        }
        if (track_.playing()) {
            seen.order = track_.source().position().order;
            seen.row = track_.source().position().row;
        }
        seen_.push_back(seen);
        previous_ = image;
        have_previous_ = true;
    }
    void on_audio(std::span<const float> stereo) override {
        sound.insert(sound.end(), stereo.begin(), stereo.end());
    }

    const std::vector<Seen>& seen() const { return seen_; }
    std::vector<float> sound;

  private:
    const SoundTrack& track_;
    std::vector<Seen> seen_;
    machine::LatchedImage previous_;
    bool have_previous_ = false;
};

struct ShowRun {
    std::vector<Seen> seen;
    std::vector<float> sound;
    std::vector<uint64_t> part_start_refreshes;  // the first refresh of each part
    uint64_t closing_start_frame = 0;
};

// The whole show with the bundled tune and the bundled sample data, as
// the runner plays it.
run::RunSettings show_settings() {
    run::RunSettings settings;
    for (const run::Program& program : run::show_programs()) settings.programs.push_back(&program);
    settings.machine.current_directory = LANTERNS_BIN_DIR "/data";
    settings.report_dos_print = false;
    return settings;
}

std::unique_ptr<MusicSong> bundled_song() {
    auto song = load_music_song(std::nullopt);
    EXPECT_TRUE(song) << song.error();
    return song ? std::move(*song) : nullptr;
}

// Played once for all the tests here. A part starts at the refresh after
// the one in which the parts before it ended, where a run of only those
// ends, its last screen latched.
const ShowRun& show_run() {
    static const ShowRun run = [] {
        ShowRun result;
        const run::RunSettings settings = show_settings();
        for (size_t parts = 0; parts < settings.programs.size(); ++parts) {
            run::RunSettings before = settings;
            before.programs.resize(parts);
            run::RunBuilder earlier(before, bundled_song());
            EXPECT_EQ(earlier.play().exit_code, 0);
            const uint64_t end_ticks = earlier.machine().now_ticks();
            result.part_start_refreshes.push_back(end_ticks / machine::kTicksPerRefresh);
            if (settings.programs[parts]->name == "closing")
                result.closing_start_frame = frames_due(end_ticks);
        }
        run::RunBuilder show(settings, bundled_song());
        ShowWatch watch(*show.sound());
        show.attach_audio(&watch);
        show.attach(run::Phase::observes, &watch);
        EXPECT_EQ(show.play().exit_code, 0);
        result.seen = watch.seen();
        result.sound = std::move(watch.sound);
        return result;
    }();
    return run;
}

// Where the picture changes scene: a part's start; a cut (the mode or the
// palette changes, or most of the picture at once); the picture going
// black or coming out of black; and a step in how much of it moves: the
// share of pixels changing each refresh, over the next eighth of a second
// against the one before, three times as much or a third, at the refresh
// where the step is steepest.
std::vector<uint64_t> landmarks(const ShowRun& run) {
    std::vector<uint64_t> found = run.part_start_refreshes;
    const std::vector<Seen>& seen = run.seen;
    for (size_t i = 1; i < seen.size(); ++i) {
        const bool cut = seen[i].text_mode != seen[i - 1].text_mode || seen[i].palette_loaded ||
                         seen[i].changed > 0.4;
        const bool black_step =
            seen[i].black != seen[i - 1].black && !seen[i].text_mode && !seen[i - 1].text_mode;
        if (cut || black_step) found.push_back(seen[i].refresh);
    }
    constexpr size_t kWindow = 9;  // refreshes: an eighth of a second
    auto mean_change = [&](size_t from) {
        double sum = 0;
        for (size_t i = from; i < from + kWindow; ++i) sum += seen[i].changed;
        return sum / kWindow;
    };
    auto steepness = [&](size_t i) {
        const double before = mean_change(i - kWindow), after = mean_change(i);
        const double high = std::max(before, after), low = std::min(before, after);
        return high > 0.01 ? high / std::max(low, 1e-6) : 0.0;
    };
    for (size_t i = kWindow + 1; i + kWindow < seen.size(); ++i) {
        if (steepness(i) < 3) continue;
        size_t best = i;
        while (i + kWindow < seen.size() && steepness(i) >= 3) {
            if (steepness(i) > steepness(best)) best = i;
            ++i;
        }
        found.push_back(seen[best].refresh);
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

// The tune's sections as the score gives them: the order entries where
// each begins, and the rows of every entry.
tune::Module score_module() {
    std::ifstream in(LANTERNS_SOURCE_DIR "/player/tune/score.txt");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    tune::Module module;
    tune::read_score(text, tune::instrument_names(), module);
    return module;
}

// The refreshes at which the song entered the first entry of a section,
// with the section's number.
struct SectionStart {
    uint64_t refresh;
    size_t section;
};
std::vector<SectionStart> section_starts(const ShowRun& run, const tune::Module& module) {
    std::vector<SectionStart> starts;
    int previous = -1;
    for (const Seen& seen : run.seen) {
        if (seen.order != previous && seen.order >= 0) {
            const auto at = std::find(module.section_starts.begin(), module.section_starts.end(),
                                      static_cast<size_t>(seen.order));
            if (at != module.section_starts.end())
                starts.push_back(
                    {seen.refresh, static_cast<size_t>(at - module.section_starts.begin())});
        }
        previous = seen.order;
    }
    return starts;
}

TEST(TuneFitTest, TheShowsLandmarksAreWhereTheTuneWasFittedToThem) {
    // Found by landmarks() on a run with the bundled sample data; the score
    // was fitted to these. Refreshes, with the show's seconds.
    const std::vector<uint64_t> expected = {
        1,                             // 0.01  the opening
        36,                            // 0.51  its first page
        527,                           // 7.52  the lenses
        1304, 1315, 1372, 1395, 1452,  // 18.61 to 20.72  the smear
        1462, 1463, 1472,              // 20.86  the wireframe scenes
        1664, 1764, 1964, 2062, 2063,  // 23.74 to 29.44  fills and scenes
        2284, 2382, 2383, 2604, 2703,  // 32.59 to 38.57
        2904, 3003, 3204,              // 41.43 to 45.72
        3302, 3303,                    // 47.11  the picture roller
        3758,                          // 53.62  its wipe
        3857, 3875, 3879,              // 55.03  the strokes, lighting up
        4521, 4572,                    // 64.51, 65.23  the first dark gap
        5400, 5481,                    // 77.05, 78.20  the second
        6123,                          // 87.36  the strokes gone
        6192,                          // 88.35  the closing
        6226,                          // 88.83  its first page
        8123,                          // 115.90 text mode: the show's end
    };
    const std::vector<uint64_t> found = landmarks(show_run());
    std::ostringstream list;
    for (const uint64_t refresh : found)
        list << refresh << " (" << refresh_seconds(refresh) << " s)\n";
    EXPECT_EQ(found, expected) << list.str();
}

// Every section begins within a quarter second of a landmark, on both
// passes: the first from the opening to the closing, the second the
// closing's, which starts the song from the top. And every part that
// starts after the top section has given way begins with a section.
TEST(TuneFitTest, SectionsBeginAtLandmarksAndWithTheParts) {
    const ShowRun& run = show_run();
    const tune::Module module = score_module();
    const std::vector<uint64_t> marks = landmarks(run);
    const std::vector<SectionStart> starts = section_starts(run, module);
    ASSERT_EQ(starts.size(), module.section_starts.size() + 1)
        << "a whole pass, then the top again";
    for (size_t i = 0; i < starts.size(); ++i) {
        EXPECT_EQ(starts[i].section, i % module.section_starts.size());
        const auto nearest =
            std::min_element(marks.begin(), marks.end(), [&](uint64_t a, uint64_t b) {
                return std::llabs(static_cast<long long>(a - starts[i].refresh)) <
                       std::llabs(static_cast<long long>(b - starts[i].refresh));
            });
        const double off_seconds =
            std::abs(refresh_seconds(*nearest) - refresh_seconds(starts[i].refresh));
        EXPECT_LE(off_seconds, 0.25) << "section " << starts[i].section << " begins at "
                                     << refresh_seconds(starts[i].refresh) << " s, " << off_seconds
                                     << " s from the nearest landmark";
    }
    ASSERT_GE(starts.size(), 2u);
    for (const uint64_t part : run.part_start_refreshes) {
        if (part < starts[1].refresh) continue;
        const bool met = std::any_of(starts.begin(), starts.end(), [&](const SectionStart& start) {
            return std::abs(refresh_seconds(start.refresh) - refresh_seconds(part)) <= 0.25;
        });
        EXPECT_TRUE(met) << "no section begins with the part at " << refresh_seconds(part) << " s";
    }
}

// The sound never falls silent for more than 50 ms: not as one section
// hands over to the next, not in the dark gaps, not when the closing starts
// the song again.
TEST(TuneFitTest, TheSoundNeverFallsSilent) {
    const std::vector<float>& sound = show_run().sound;
    constexpr float kSilent = 0.001f;  // -60 dB
    size_t quiet = 0, longest = 0, longest_end = 0;
    for (size_t f = 0; f + 1 < sound.size(); f += 2) {
        quiet = std::abs(sound[f]) < kSilent && std::abs(sound[f + 1]) < kSilent ? quiet + 1 : 0;
        if (quiet > longest) {
            longest = quiet;
            longest_end = f / 2;
        }
    }
    EXPECT_LE(longest, kSampleRateHz / 20)
        << "silent for " << longest * 1000 / kSampleRateHz << " ms up to "
        << static_cast<double>(longest_end) / kSampleRateHz << " s";
}

double rms_db(const std::vector<float>& sound, size_t from_frame, size_t to_frame) {
    double sum = 0;
    for (size_t i = 2 * from_frame; i < 2 * to_frame; ++i) sum += sound[i] * sound[i];
    return 10 * std::log10(sum / (2.0 * static_cast<double>(to_frame - from_frame)) + 1e-20);
}

// The show ends as the first section's last phrase does: the song is in
// the phrase's last two rows (a quarter second), and its chord is dying
// away, at least 12 dB under the closing's level. (The first section's
// last entry is the first pass's fill into the next.) Nowhere is the sound
// within 1 dB of full scale.
TEST(TuneFitTest, TheShowEndsAtAPhrasesEnd) {
    const ShowRun& run = show_run();
    const tune::Module module = score_module();
    const Seen& last = run.seen.back();
    const int phrase = static_cast<int>(module.section_starts.at(1)) - 2;
    ASSERT_EQ(last.order, phrase);
    const int rows = module.patterns.at(module.order.at(static_cast<size_t>(phrase))).rows;
    EXPECT_GE(last.row, rows - 2);
    const size_t end_frame = run.sound.size() / 2;
    const size_t tail = kSampleRateHz / 10;
    EXPECT_LE(rms_db(run.sound, end_frame - tail, end_frame),
              rms_db(run.sound, run.closing_start_frame, end_frame) - 12);
    float peak = 0;
    for (const float sample : run.sound) peak = std::max(peak, std::abs(sample));
    EXPECT_LT(peak, 0.89f);
}

}  // namespace
}  // namespace lanterns::player
