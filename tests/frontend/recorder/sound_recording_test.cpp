// The sound in recordings: one audio stream as long as the video, the very
// samples the player makes, the same from one run to the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "player/music_song.h"
#include "player/resident_player.h"
#include "support/opening_sound.h"
#include "support/test_support.h"
#include "video_probe.h"

namespace lanterns::testing {
namespace {

namespace fs = std::filesystem;

// One refresh in seconds, about 14.27 ms: 359200 ticks of the 25175000 Hz dot clock, both divided
// by 200.
constexpr double kFrameSeconds = 1796.0 / 125875.0;

// Fields stay as the text ffprobe prints. A video stream has no sample rate or channel count, so
// those two remain empty for it.
struct StreamEnd {
    std::string codec;
    double end_seconds = 0;  // the last packet's end
    std::string sample_rate;
    std::string channels;
};

// Each stream of the file, with where its last packet ends.
std::vector<StreamEnd> streams_of(const fs::path& file) {
    std::string text;
    run_command(
        "ffprobe -v error -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 '" +
            file.string() + "'",
        &text);
    // Filled in the order ffprobe lists the streams, so a packet's stream_index below is also a
    // position here.
    std::vector<StreamEnd> streams;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        StreamEnd stream;
        std::istringstream fields(line);
        std::getline(fields, stream.codec, ',');
        std::getline(fields, stream.sample_rate, ',');
        std::getline(fields, stream.channels, ',');
        streams.push_back(stream);
    }
    run_command(
        "ffprobe -v error -show_entries packet=stream_index,pts_time,duration_time -of csv=p=0 '" +
            file.string() + "'",
        &text);
    // A new stream, not just a new text: the first loop ran until getline failed and left that
    // state set.
    lines = std::istringstream(text);
    for (std::string line; std::getline(lines, line);) {
        size_t index = 0;
        double pts = 0, duration = 0;
        // A line without a numeric time and duration, such as one with N/A, is passed over.
        // Packets come in decoding order, which need not be the order of their times, so the
        // largest end is kept.
        if (std::sscanf(line.c_str(), "%zu,%lf,%lf", &index, &pts, &duration) == 3 &&
            index < streams.size()) {
            streams[index].end_seconds = std::max(streams[index].end_seconds, pts + duration);
        }
    }
    return streams;
}

TEST(SoundRecording, TheShowHasOneAudioStreamAsLongAsItsVideo) {
    struct Case {
        std::string file;
        std::string options;
        std::string codec;  // empty: no sound
    };
    const std::vector<Case> cases = {
        {"show.mp4", "", "aac"},
        {"show.mkv", "", "flac"},
        {"lossless.mp4", "--lossless", "flac"},
        {"muted.mp4", "--mute", ""},
    };
    TempDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path file = folder.path() / c.file;
        std::string output;
        ASSERT_EQ(
            run_lanterns("show --key-at 3 --record '" + file.string() + "' " + c.options, &output),
            0)
            << output;
        const std::vector<StreamEnd> streams = streams_of(file);
        ASSERT_EQ(streams.size(), c.codec.empty() ? 1u : 2u);
        EXPECT_EQ(streams[0].codec, "h264");
        // The muted file has only stream 0, so the checks of streams[1] must stay below this line.
        if (c.codec.empty()) continue;
        EXPECT_EQ(streams[1].codec, c.codec);
        EXPECT_EQ(streams[1].sample_rate, "48000");
        EXPECT_EQ(streams[1].channels, "2");
        EXPECT_GT(streams[0].end_seconds, 3.0);
        EXPECT_NEAR(streams[1].end_seconds, streams[0].end_seconds, kFrameSeconds);
    }
}

// The run's sound as the player makes it, from the first picture's instant
// to one refresh after the last, in the recording's 24-bit form.
std::vector<int32_t> player_samples_of_opening(double key_seconds) {
    const std::vector<float> frames = opening_sound(key_seconds, machine::kTicksPerRefresh);
    // Counted in stereo frames, while the vector holds two floats for each, hence the start at 2 *
    // first.
    const size_t first = player::frames_due(machine::refresh_start_ticks(1));
    std::vector<int32_t> samples;
    for (size_t i = 2 * first; i < frames.size(); ++i) {
        const double level = std::clamp(static_cast<double>(frames[i]), -1.0, 1.0);
        // Scaled to 24 bits, then moved to the top of 32, as ffmpeg's s32le output holds 24-bit
        // sound. A level of 0.5 gives 4194303.5, rounds to 4194304 and becomes 1073741824; full
        // level gives 2147483392, which still fits.
        samples.push_back(static_cast<int32_t>(std::lround(level * 8388607.0)) * 256);
    }
    return samples;
}

std::vector<int32_t> decoded_samples(const fs::path& file) {
    std::string raw;
    // Raw s32le has no header, so each 4 bytes are one sample; the plain copy below relies on a
    // little-endian host.
    run_command("ffmpeg -v error -i '" + file.string() + "' -map 0:a -f s32le -", &raw);
    std::vector<int32_t> samples(raw.size() / 4);
    std::memcpy(samples.data(), raw.data(), samples.size() * 4);
    return samples;
}

std::string audio_packets_md5(const fs::path& file) {
    std::string md5;
    // With -c copy the encoded packets are hashed, not decoded sound. The result is ffmpeg's whole
    // line of text, fit only for comparing with another.
    run_command("ffmpeg -v error -i '" + file.string() + "' -map 0:a -c copy -f md5 -", &md5);
    return md5;
}

// FLAC keeps every sample: the recording holds what the player rendered.
// The AAC stream, lossy, is the same packet for packet on a second run.
TEST(SoundRecording, TheSamplesAreThePlayersAndTheSameEveryRun) {
    TempDir folder;
    const std::string run = "run opening --key-at 2 --record ";
    for (const std::string name : {"a.mkv", "a.mp4", "b.mp4"}) {
        std::string output;
        ASSERT_EQ(run_lanterns(run + "'" + (folder.path() / name).string() + "'", &output), 0)
            << output;
    }
    const std::vector<int32_t> expected = player_samples_of_opening(2.0);
    const std::vector<int32_t> recorded = decoded_samples(folder.path() / "a.mkv");
    // Two seconds up to the key, 48000 frames a second, two channels: more than 192000 samples, so
    // two empty sounds cannot pass as equal.
    ASSERT_GT(expected.size(), 2u * 48000 * 2);
    ASSERT_EQ(recorded.size(), expected.size());
    EXPECT_TRUE(recorded == expected);
    const std::string md5 = audio_packets_md5(folder.path() / "a.mp4");
    // Two failed commands would both leave an empty text and compare equal below.
    EXPECT_FALSE(md5.empty());
    EXPECT_EQ(audio_packets_md5(folder.path() / "b.mp4"), md5);
}

}  // namespace
}  // namespace lanterns::testing
