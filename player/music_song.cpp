#include "player/music_song.h"

#include <vector>

#include "player/tune/bundled_tune.h"

namespace lanterns::player {

void MusicSong::play_tick(uint64_t now_ticks) {
    if (sound_.playing()) {
        sound_.advance_to(now_ticks);
    } else {
        sound_.start(now_ticks);
    }
}

uint32_t MusicSong::position(uint64_t now_ticks) {
    sound_.advance_to(now_ticks);
    return static_cast<uint32_t>(sound_.ticks_begun());
}

std::unique_ptr<MusicSong> load_music_song(const std::optional<std::filesystem::path>& file,
                                           std::string& problem) {
    std::vector<uint8_t> bytes;
    if (file) {
        Result<std::vector<uint8_t>> read = files::read_input_file(*file, kModuleFileLimit);
        if (!read) {
            problem = "--music " + read.error();
            return nullptr;
        }
        bytes = std::move(*read);
    } else {
        const auto tune = tune::bundled_tune();
        bytes.assign(tune.begin(), tune.end());
    }
    try {
        return std::make_unique<MusicSong>(std::make_unique<MusicSource>(std::move(bytes)));
    } catch (const ModuleLoadError& error) {
        problem = "--music " + (file ? file->string() : std::string("(bundled tune)")) +
                  ": not a module the player can play (" + error.what() + ")";
        return nullptr;
    }
}

}  // namespace lanterns::player
