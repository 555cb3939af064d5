/*
 * Ties a song's counter to the sound of a tracker module: timer ticks start the sound or move it
 * on, and the counter is the number of music ticks it has begun.
 */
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
    // Moved on first, so that the count includes music ticks begun since the last timer tick.
    sound_.advance_to(now_ticks);
    return static_cast<uint32_t>(sound_.ticks_begun());
}

Result<std::unique_ptr<MusicSong>> load_music_song(
    const std::optional<std::filesystem::path>& file) {
    std::vector<uint8_t> bytes;
    if (file) {
        Result<std::vector<uint8_t>> read = files::read_input_file(*file, kModuleFileLimit);
        // The read error follows the option's name, so the message shows which argument failed.
        if (!read) return Failure{"--music " + read.error()};
        bytes = std::move(*read);
    } else {
        const auto tune = tune::bundled_tune();
        bytes.assign(tune.begin(), tune.end());
    }
    MusicSource source = LANTERNS_TRY(MusicSource::open(
        std::move(bytes), "--music " + (file ? file->string() : std::string("(bundled tune)"))));
    return std::make_unique<MusicSong>(std::make_unique<MusicSource>(std::move(source)));
}

}  // namespace lanterns::player
