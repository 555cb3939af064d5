// Renders a module to a 48 kHz stereo WAV file of 32-bit floats, through the
// player's own music source, for listening to and measuring a tune.
//
//   render_module MODULE OUT.wav SECONDS
#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "base/exit_codes.h"
#include "files/guarded_main.h"
#include "files/input_file.h"
#include "files/output_file.h"
#include "player/music_song.h"
#include "player/music_source.h"
#include "player/tune/wav_writer.h"

namespace {

// The length asked for, in seconds: a number above 0 and at most an hour.
bool read_seconds(const std::string& text, double& seconds) {
    char* end = nullptr;
    seconds = std::strtod(text.c_str(), &end);
    // Empty text needs its own test: strtod then leaves `end` at the start, which is also the end
    // of the text. "10s" fails because `end` stops at the "s", and NaN fails both comparisons.
    return !text.empty() && end == text.c_str() + text.size() && seconds > 0 && seconds <= 3600;
}

// A bad command line returns kExitUsage before any file is touched; a failed read, open or write
// returns kExitFailure.
int render_module(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: render_module MODULE OUT.wav SECONDS\n";
        return lanterns::base::kExitUsage;
    }
    double seconds = 0;
    if (!read_seconds(argv[3], seconds)) {
        std::cerr << "render_module: " << argv[3] << ": not a length in seconds (0 to 3600)\n";
        return lanterns::base::kExitUsage;
    }
    lanterns::Result<std::vector<uint8_t>> bytes =
        lanterns::files::read_input_file(argv[1], lanterns::player::kModuleFileLimit);
    if (!bytes) {
        std::cerr << "render_module: " << bytes.error() << "\n";
        return lanterns::base::kExitFailure;
    }
    auto source = lanterns::player::MusicSource::open(std::move(*bytes), argv[1]);
    if (!source) {
        std::cerr << "render_module: " << source.error() << "\n";
        return lanterns::base::kExitFailure;
    }
    // The fraction of a frame is dropped: 0.5 s gives 24000 frames, and 0.00001 s gives none.
    const uint64_t frames = static_cast<uint64_t>(seconds * lanterns::player::kSampleRateHz);
    // Two floats a frame, all held in memory at once: the full hour takes 345,600,000 floats,
    // about 1.4 GB.
    std::vector<float> audio(frames * 2);
    source->render(audio);
    const lanterns::Status written = lanterns::files::write_output_file(
        argv[2], lanterns::player::tune::float_wav(audio, 2, lanterns::player::kSampleRateHz),
        lanterns::files::Existing::write_streams);
    if (!written) {
        std::cerr << "render_module: " << written.error() << "\n";
        return lanterns::base::kExitFailure;
    }
    // The tick count is read after render(), so it covers what was rendered.
    std::cout << source->title() << ": " << source->ticks_passed() << " ticks in " << frames
              << " frames\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // render_module catches nothing itself, so an exception such as a failed allocation of the
    // audio buffer leaves through this lambda.
    return lanterns::files::guarded_main("render_module",
                                         [&] { return render_module(argc, argv); });
}
