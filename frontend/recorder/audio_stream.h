// The sound of a recording: a second stream beside the video, AAC for MP4,
// FLAC (24 bits) in Matroska and in lossless recordings, 48 kHz stereo: the
// part of the run's sound that sound_cut.h keeps.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "base/result.h"
#include "player/audio_sink.h"
#include "present/sound_cut.h"

struct AVFormatContext;

namespace lanterns::frontend {

class AudioStream {
  public:
    enum class Codec { aac, flac };
    // Adds the stream to `format`, before its header is written.
    static Result<std::unique_ptr<AudioStream>> add(AVFormatContext* format, Codec codec);
    ~AudioStream();

    // What of the run's sound the stream keeps (sound_cut.h).
    void keep_from(uint64_t run_frame) { cut_.keep_from(run_frame); }
    void start_at(uint64_t run_frame, bool fade_in) { cut_.start_at(run_frame, fade_in); }
    void end_at(uint64_t run_frame) { cut_.end_at(run_frame); }
    // The next frames of the run.
    Status take(std::span<const float> stereo);
    // Encodes what is left and empties the encoder.
    Status finish();
    uint64_t frames_written() const { return frames_sent_; }

    struct Impl;

  private:
    explicit AudioStream(std::unique_ptr<Impl> impl);
    Status encode_pending(bool all);

    std::unique_ptr<Impl> impl_;
    present::SoundCut cut_;
    uint64_t frames_sent_ = 0;
    Status failure_;
};

}  // namespace lanterns::frontend
