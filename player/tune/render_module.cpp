// Renders a module to a 48 kHz stereo WAV file of 32-bit floats, through the
// player's own music source, for listening to and measuring a tune.
//
//   render_module MODULE OUT.wav SECONDS
#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "player/music_source.h"
#include "player/tune/wav_writer.h"
#include "tools/file_output.h"

namespace {

// The length asked for, in seconds: a number above 0 and at most an hour.
bool read_seconds(const std::string& text, double& seconds) {
    char* end = nullptr;
    seconds = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size() && seconds > 0 && seconds <= 3600;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: render_module MODULE OUT.wav SECONDS\n";
        return 2;
    }
    double seconds = 0;
    if (!read_seconds(argv[3], seconds)) {
        std::cerr << "render_module: " << argv[3] << ": not a length in seconds (0 to 3600)\n";
        return 2;
    }
    std::vector<uint8_t> bytes;
    std::string why;
    if (!lanterns::tools::read_whole_file(argv[1], bytes, why)) {
        std::cerr << "render_module: " << why << "\n";
        return 1;
    }
    auto source = lanterns::player::MusicSource::open(std::move(bytes), argv[1]);
    if (!source) {
        std::cerr << "render_module: " << source.error() << "\n";
        return 1;
    }
    const uint64_t frames = static_cast<uint64_t>(seconds * lanterns::player::kSampleRateHz);
    std::vector<float> audio(frames * 2);
    source->render(audio);
    const std::string problem = lanterns::tools::write_file_atomically(
        argv[2], lanterns::player::tune::float_wav(audio, 2, lanterns::player::kSampleRateHz));
    if (!problem.empty()) {
        std::cerr << "render_module: " << problem << "\n";
        return 1;
    }
    std::cout << source->title() << ": " << source->ticks_passed() << " ticks in " << frames
              << " frames\n";
    return 0;
}
