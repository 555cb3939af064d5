/*
 * Turns machine time into a continuous run of stereo frames for the attached sinks. Calls that
 * take a time compare the frames due by then with frames_out_ and emit the difference, so times
 * are expected in rising order. Starting and stopping catch up first, so the change falls on its
 * own frame. A stop renders the song's tail ahead into fade_, which later emits mix over silence
 * or a restarted song.
 */
#include "player/sound_track.h"

#include <algorithm>

#include "machine/timing.h"

namespace lanterns::player {

namespace {

constexpr size_t kChunkFrames = 4096;

}  // namespace

SoundTrack::SoundTrack(std::unique_ptr<MusicSource> source) : source_(std::move(source)) {}

void SoundTrack::advance_to(uint64_t ticks) {
    const uint64_t due = frames_due(ticks);
    // Comparing before subtracting keeps the unsigned difference from wrapping when the time is
    // not ahead.
    if (!finished_ && due > frames_out_) emit(due - frames_out_);
}

void SoundTrack::finish(uint64_t ticks) {
    if (finished_) return;
    const uint64_t due = frames_due(ticks);
    // With 48000 frames due the fade starts at 47520; if 47900 are already out, it is squeezed
    // into the remaining 100.
    const uint64_t fade_from = due > kStopFadeFrames ? due - kStopFadeFrames : 0;
    if (fade_from > frames_out_) emit(fade_from - frames_out_);
    if (due > frames_out_) emit(due - frames_out_, true);
    finished_ = true;
}

void SoundTrack::on_latch(const machine::LatchedImage& image, machine::InputPort&) {
    advance_to(machine::refresh_start_ticks(image.refresh));
}

void SoundTrack::emit(uint64_t frames, bool fading) {
    // A fade is at most kStopFadeFrames long: exact as a float.
    const float fade_frames = static_cast<float>(frames);
    uint64_t faded = 0;
    while (frames > 0) {
        // At most a chunk: a size on every host.
        const auto count = static_cast<size_t>(std::min<uint64_t>(frames, kChunkFrames));
        chunk_.assign(count * 2, 0.0f);
        if (playing_) source_->render(chunk_);
        const size_t fade_floats = std::min(chunk_.size(), fade_.size() - fade_read_floats_);
        for (size_t i = 0; i < fade_floats; ++i) chunk_[i] += fade_[fade_read_floats_ + i];
        fade_read_floats_ += fade_floats;
        if (fading) {
            for (size_t frame = 0; frame < count; ++frame, ++faded) {
                // Over 480 frames the gain runs from 479/480 down to exactly 0.
                const float gain = 1.0f - static_cast<float>(faded + 1) / fade_frames;
                chunk_[2 * frame] *= gain;
                chunk_[2 * frame + 1] *= gain;
            }
        }
        for (AudioSink* sink : sinks_) sink->on_audio(chunk_);
        frames_out_ += count;
        frames -= count;
    }
}

void SoundTrack::start(uint64_t ticks) {
    advance_to(ticks);
    playing_ = true;
}

void SoundTrack::stop(uint64_t ticks) {
    advance_to(ticks);
    if (!playing_) return;
    // What is left of an earlier fade carries on under this one.
    std::vector<float> fade(kStopFadeFrames * 2, 0.0f);
    // This has to precede the rewind: it takes the frames that would have followed the stop.
    source_->render(fade);
    for (uint32_t frame = 0; frame < kStopFadeFrames; ++frame) {
        const float gain = 1.0f - static_cast<float>(frame + 1) / kStopFadeFrames;
        fade[2 * frame] *= gain;
        fade[2 * frame + 1] *= gain;
    }
    // If 200 floats of the old fade are used up, its float 200 lands on float 0 of the new one.
    for (size_t i = fade_read_floats_; i < fade_.size() && i - fade_read_floats_ < fade.size();
         ++i) {
        fade[i - fade_read_floats_] += fade_[i];
    }
    fade_ = std::move(fade);
    fade_read_floats_ = 0;
    source_->rewind();
    playing_ = false;
}

}  // namespace lanterns::player
