// The tune maker: the score's notation, the written module's tuning as the
// module library plays it, and the synthesised instruments' loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "player/music_source.h"
#include "player/tune/bundled_tune.h"
#include "player/tune/instruments.h"
#include "player/tune/score.h"
#include "player/tune/wav_writer.h"
#include "player/tune/xm_writer.h"
#include "test_modules.h"

namespace lanterns::player::tune {
namespace {

const std::vector<std::string> kInstruments = {"lead", "kick", "snare"};

Module read(const std::string& score) {
    Module module;
    read_score(score, kInstruments, module);
    return module;
}

const std::string kHeader =
    "title small\ntempo 140\nspeed 3\n"
    "channel a lead pan 40 volume 50\nchannel b lead\nchannel drums kick\nchannel echo lead\n"
    "group both a b\nkit drums k=kick s=snare\necho a echo 2 32\n";

TEST(ScoreTest, TokensBecomeCells) {
    const Module module = read(kHeader +
                               "block one 8\n"
                               "  a c4 c#4!20 | bb3*2 - .*3\n"
                               "  drums (k s*3)*2\n"
                               "end\n"
                               "block two 4\n  both [e4 g4@snare]*4\nend\n"
                               "order one two\norder one\n");
    EXPECT_EQ(module.name, "small");
    EXPECT_EQ(module.tempo_bpm, 140);
    EXPECT_EQ(module.speed, 3);
    EXPECT_EQ(module.channels, 4);
    EXPECT_EQ(module.order, (std::vector<uint8_t>{0, 1, 0}));
    // Each order line begins a section.
    EXPECT_EQ(module.section_starts, (std::vector<size_t>{0, 2}));
    ASSERT_EQ(module.patterns.size(), 2u);
    const Pattern& one = module.patterns[0];
    ASSERT_EQ(one.rows, 8);
    auto cell = [&](const Pattern& p, int row, int channel) { return p.cells[row * 4 + channel]; };
    // C-4 is note 49; the channel's volume and panning go with every note.
    EXPECT_EQ(cell(one, 0, 0), (Cell{49, 1, 0x10 + 50, kEffectSetPanning, 40}));
    EXPECT_EQ(cell(one, 1, 0), (Cell{50, 1, 0x10 + 20, kEffectSetPanning, 40}));
    EXPECT_EQ(cell(one, 2, 0), (Cell{47, 1, 0x10 + 50, kEffectSetPanning, 40}));
    EXPECT_EQ(cell(one, 3, 0), Cell{});
    EXPECT_EQ(cell(one, 4, 0), (Cell{kNoteOff, 0, 0, 0, 0}));
    // The echo: two rows later, at half the volume, on its own channel.
    EXPECT_EQ(cell(one, 2, 3), (Cell{49, 1, 0x10 + 25, 0, 0}));
    EXPECT_EQ(cell(one, 3, 3), (Cell{50, 1, 0x10 + 10, 0, 0}));
    EXPECT_EQ(cell(one, 6, 3), (Cell{kNoteOff, 0, 0, 0, 0}));
    // Kit hits at C-4 with their own instruments, repeated.
    for (const int row : {0, 4}) EXPECT_EQ(cell(one, row, 2), (Cell{49, 2, 0, 0, 0}));
    for (const int row : {1, 5}) EXPECT_EQ(cell(one, row, 2), (Cell{49, 3, 0, 0, 0}));
    EXPECT_EQ(cell(one, 2, 2), Cell{});
    // A chord spreads over the group.
    const Pattern& two = module.patterns[1];
    EXPECT_EQ(cell(two, 0, 0), (Cell{53, 1, 0x10 + 50, kEffectSetPanning, 40}));
    EXPECT_EQ(cell(two, 0, 1), (Cell{56, 3, 0, 0, 0}));
    EXPECT_EQ(cell(two, 1, 1), Cell{});
}

TEST(ScoreTest, MistakesAreReportedWithTheirLine) {
    struct Case {
        std::string block;
        std::string says;
    };
    // The header has 10 lines; the block starts on line 11.
    const std::vector<Case> cases = {
        {"block x 4\n  a c4*3\nend\norder x\n", "line 13: block x: channel a fills 3 of 4 rows"},
        {"block x 4\n  a c4*5\nend\norder x\n", "line 12: runs past the block's 4 rows"},
        {"block x 4\n  a h4*4\nend\norder x\n", "line 12: not a note: h4"},
        {"block x 4\n  a c*4\nend\norder x\n", "line 12: a note needs its octave: c"},
        {"block x 4\n  a c4@organ*4\nend\norder x\n", "line 12: no instrument organ"},
        {"block x 4\n  both [c4 e4 g4]*4\nend\norder x\n", "line 12: a chord with more notes"},
        {"block x 4\n  both c4*4\nend\norder x\n", "line 12: a group takes chords"},
        {"block x 4\n  drums x*4\nend\norder x\n", "line 12: no kit hit x"},
        {"block x 4\n  echo c4*4\nend\norder x\n", "line 12: channel echo is an echo"},
        {"block x 4\n  a (c4*2\nend\norder x\n", "line 12: a ( without its )"},
        {"block x 4\n  a c4*4\n", "block x has no end"},
        {"block x 4\n  a c4*4\nend\n", "no order"},
        {"block x 4\n  a c4*4\nend\norder y\n", "line 14: no block y"},
        {"tempo 300\n", "line 11: expected a number 32..255, got 300"},
    };
    for (const Case& c : cases) {
        try {
            read(kHeader + c.block);
            ADD_FAILURE() << "no error for: " << c.block;
        } catch (const ScoreError& error) {
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
        }
    }
}

// The frequency of a steady tone, from the spacing of its upward zero
// crossings in the left channel.
double measured_hz(const std::vector<float>& stereo) {
    std::vector<double> crossings;
    for (size_t f = 1; f < stereo.size() / 2; ++f) {
        const float a = stereo[2 * (f - 1)], b = stereo[2 * f];
        if (a < 0 && b >= 0) crossings.push_back(static_cast<double>(f - 1) + a / (a - b));
    }
    return static_cast<double>(crossings.size() - 1) * kSampleRateHz /
           (crossings.back() - crossings.front());
}

// A sine made at 32 kHz and tuned by tune_sample plays at the pitch of the
// note it is given, as the module library plays the written file.
TEST(TuneWriterTest, NotesPlayAtTheirPitch) {
    struct Case {
        uint8_t note;
        double hz;
    };
    for (const Case c :
         {Case{58, 440.0}, Case{49, 261.6256}, Case{37 + 9, 220.0}, Case{73, 1046.502}}) {
        Module module = testing::sine_song(125, 6, 64);
        module.instruments[0] = testing::sine_instrument(440.0);
        module.patterns[0].cells[0].note = c.note;
        MusicSource source = testing::source_of(write_xm(module));
        std::vector<float> frames(kSampleRateHz);
        source.render(frames);  // the first half second: past the note's start
        frames.erase(frames.begin(), frames.begin() + 2 * 4800);
        EXPECT_NEAR(measured_hz(frames), c.hz, c.hz * 0.001) << "note " << int{c.note};
    }
}

TEST(TuneWriterTest, ModulesTheFormatCannotHoldAreRefused) {
    Module odd_channels = testing::sine_song(125, 6, 8);
    odd_channels.channels = 3;
    Module short_cells = testing::sine_song(125, 6, 8);
    short_cells.patterns[0].cells.pop_back();
    Module bad_order = testing::sine_song(125, 6, 8);
    bad_order.order = {1};
    Module bad_loop = testing::sine_song(125, 6, 8);
    bad_loop.instruments[0].sample.loop_start = 1;
    for (const Module* module : {&odd_channels, &short_cells, &bad_order, &bad_loop}) {
        EXPECT_THROW(write_xm(*module), ModuleError);
    }
}

// A looping sample has no seam: the step from its loop's last frame back to
// the first is no larger than the steps inside the loop. The instruments
// come in the order of their names.
TEST(TuneInstrumentsTest, LoopsAreSeamless) {
    const std::vector<Instrument> instruments = make_instruments();
    std::vector<std::string> names;
    for (const Instrument& instrument : instruments) names.push_back(instrument.name);
    EXPECT_EQ(names, instrument_names());
    for (const Instrument& instrument : instruments) {
        const Sample& sample = instrument.sample;
        if (sample.loop_length == 0) continue;
        SCOPED_TRACE(instrument.name);
        const size_t first = sample.loop_start, last = sample.loop_start + sample.loop_length - 1;
        int largest = 0;
        for (size_t i = first + 1; i <= last; ++i)
            largest = std::max(largest, std::abs(sample.frames[i] - sample.frames[i - 1]));
        EXPECT_LE(std::abs(sample.frames[first] - sample.frames[last]), largest);
        EXPECT_GT(largest, 0);
    }
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t le16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// Float samples go in the extensible header, whose sub-format says float;
// the chunk sizes add up, and the frames follow as they were given.
TEST(WavWriterTest, FloatFramesGoInTheExtensibleFormat) {
    const std::vector<float> frames = {0.5f, -0.25f, 1.0f, 0.0f, -1.0f, 0.125f};
    const std::vector<uint8_t> wav = float_wav(frames, 2, 48000);
    ASSERT_EQ(wav.size(), 12u + 48 + 12 + 8 + 24);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(le32(wav, 4), wav.size() - 8);
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le32(wav, 16), 40u);
    EXPECT_EQ(le16(wav, 20), 0xFFFE);
    EXPECT_EQ(le16(wav, 22), 2);
    EXPECT_EQ(le32(wav, 24), 48000u);
    EXPECT_EQ(le32(wav, 28), 48000u * 8);
    EXPECT_EQ(le16(wav, 32), 8);
    EXPECT_EQ(le16(wav, 34), 32);
    EXPECT_EQ(le16(wav, 36), 22);
    EXPECT_EQ(le16(wav, 38), 32);
    EXPECT_EQ(le32(wav, 40), 3u);  // front left and right
    const std::vector<uint8_t> float_guid = {0x03, 0, 0, 0,    0, 0,    0x10, 0,
                                             0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    EXPECT_EQ(std::vector<uint8_t>(wav.begin() + 44, wav.begin() + 60), float_guid);
    EXPECT_EQ(std::string(wav.begin() + 60, wav.begin() + 64), "fact");
    EXPECT_EQ(le32(wav, 68), 3u);  // frames, not samples
    EXPECT_EQ(std::string(wav.begin() + 72, wav.begin() + 76), "data");
    EXPECT_EQ(le32(wav, 76), 24u);
    std::vector<float> back(frames.size());
    std::memcpy(back.data(), wav.data() + 80, 24);
    EXPECT_EQ(back, frames);
}

// The score plays at 125 BPM from its start, so the counter keeps the pace
// of the player's 50 Hz timer.
TEST(BundledTuneTest, PlaysAt125BpmFromItsStart) {
    const auto bytes = bundled_tune();
    MusicSource source = testing::source_of(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    EXPECT_EQ(source.title(), "lanterns");
    std::vector<float> frames(2 * 50 * 960);
    source.render(frames);
    EXPECT_EQ(source.ticks_passed(), 50u);
}

}  // namespace
}  // namespace lanterns::player::tune
