// The sound of a run: the song rendered along the machine's clock, so that
// sound and picture cannot drift.
//
// The machine's clock counts 25.175 MHz dot-clock ticks from its start; the
// sound counts 48 kHz frames from the same start. By machine time t exactly
// floor(t x 48000 / 25175000) frames are due, so each stretch of time gets
// its frames with the fraction carried on to the next. While the song plays
// the frames come from it; while it is stopped they are silence. Frames go
// to every attached AudioSink in order, from frame 0 on.
//
// Attached to the machine as a latch sink ahead of the front ends, the
// sound catches up with each latch's instant before they are handed the
// image, so a front end has the sound up to the picture it shows.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "machine/latched_image.h"
#include "player/audio_sink.h"
#include "player/music_source.h"

namespace lanterns::player {

class SoundTrack : public machine::LatchSink {
  public:
    explicit SoundTrack(std::unique_ptr<MusicSource> source);

    void attach(AudioSink* sink) { sinks_.push_back(sink); }

    // Renders every frame due by machine time `ticks` and hands it on.
    void advance_to(uint64_t ticks);
    // Ends the run's sound at machine time `ticks`: renders the frames due
    // by then, the last kStopFadeFrames of them (or as many as are left)
    // fading to silence, so that a run that ends while music plays does not
    // end on a click. Nothing is rendered after it.
    void finish(uint64_t ticks);
    void on_latch(const machine::LatchedImage& image, machine::InputPort& input) override;

    // Starts the song at machine time `ticks`; a song that plays goes on.
    void start(uint64_t ticks);
    // Stops the song at machine time `ticks` and rewinds it. A song that
    // was playing fades out over kStopFadeFrames instead of being cut, so
    // that no click is heard; the fade overlaps whatever follows.
    void stop(uint64_t ticks);

    bool playing() const { return playing_; }
    // Ticks of the song begun since it was started, the one that begins at
    // this instant included: 1 from the start, 0 while stopped. It is what a
    // player that counts each tick as it plays it shows.
    uint64_t ticks_begun() const { return playing_ ? source_->ticks_passed() + 1 : 0; }
    uint64_t frames_out() const { return frames_out_; }
    // The song, for watching where it is (MusicSource::position).
    const MusicSource& source() const { return *source_; }

    static constexpr uint32_t kStopFadeFrames = 480;  // 10 ms

  private:
    // Renders `frames` frames and hands them on; with `fading`, their level
    // falls across them to silence at the last one.
    void emit(uint64_t frames, bool fading = false);

    std::unique_ptr<MusicSource> source_;
    std::vector<AudioSink*> sinks_;
    bool playing_ = false;
    bool finished_ = false;
    uint64_t frames_out_ = 0;
    std::vector<float> fade_;  // the fading end of a stopped song, still to be mixed in
    size_t fade_read_floats_ = 0;
    std::vector<float> chunk_;
};

}  // namespace lanterns::player
