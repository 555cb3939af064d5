// Renders a module to a 48 kHz stereo WAV file of 32-bit floats, through the
// player's own music source, for listening to and measuring a tune.
//
//   render_module MODULE OUT.wav SECONDS
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "player/music_source.h"

namespace {

void put32(std::ofstream& out, uint32_t value) {
    const char bytes[] = {static_cast<char>(value), static_cast<char>(value >> 8),
                          static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
    out.write(bytes, 4);
}

void put16(std::ofstream& out, uint16_t value) {
    const char bytes[] = {static_cast<char>(value), static_cast<char>(value >> 8)};
    out.write(bytes, 2);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: render_module MODULE OUT.wav SECONDS\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    try {
        lanterns::player::MusicSource source(bytes);
        const uint64_t frames =
            static_cast<uint64_t>(std::atof(argv[3]) * lanterns::player::kSampleRateHz);
        std::vector<float> audio(frames * 2);
        source.render(audio);
        std::ofstream out(argv[2], std::ios::binary);
        const uint32_t data_bytes = static_cast<uint32_t>(audio.size() * 4);
        out.write("RIFF", 4);
        put32(out, 36 + data_bytes);
        out.write("WAVEfmt ", 8);
        put32(out, 16);
        put16(out, 3);  // IEEE float
        put16(out, 2);
        put32(out, lanterns::player::kSampleRateHz);
        put32(out, lanterns::player::kSampleRateHz * 8);
        put16(out, 8);
        put16(out, 32);
        out.write("data", 4);
        put32(out, data_bytes);
        out.write(reinterpret_cast<const char*>(audio.data()), data_bytes);
        std::cout << source.title() << ": " << source.ticks_passed() << " ticks in " << frames
                  << " frames\n";
        return out ? 0 : 1;
    } catch (const lanterns::player::ModuleLoadError& error) {
        std::cerr << "render_module: " << argv[1] << ": " << error.what() << "\n";
        return 1;
    }
}
