// The sound of a recording: a second stream beside the video, AAC for MP4,
// FLAC (24 bits) in Matroska and in lossless recordings, 48 kHz stereo.
//
// The run's sound starts at the machine's start; the video starts at its
// first frame's instant. The frames before that instant are left out, so the
// sound of machine time t sits at the same time in the file as the picture
// shown at t. A clip cut out of the middle of a run starts and ends its sound
// with a 10 ms fade, so that neither end clicks.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "machine/result.h"
#include "player/audio_sink.h"

struct AVFormatContext;

namespace lanterns::frontend {

class AudioStream {
  public:
    enum class Codec { aac, flac };
    // Adds the stream to `format`, before its header is written.
    static Result<std::unique_ptr<AudioStream>> add(AVFormatContext* format, Codec codec);
    ~AudioStream();

    static constexpr uint32_t kFadeFrames = 480;  // 10 ms

    // The run's frames before this one are never wanted: the clip starts no
    // earlier. Frames that arrive before start_at are kept from here on only.
    void keep_from(uint64_t run_frame) { keep_from_ = run_frame; }
    // The run's frame at the recording's first picture; `fade_in` when that
    // is inside the run's sound rather than at its beginning.
    void start_at(uint64_t run_frame, bool fade_in);
    // The clip ends before this frame of the run, fading out to it.
    void end_at(uint64_t run_frame) { end_frame_ = run_frame; }
    // The next frames of the run.
    Status take(std::span<const float> stereo);
    // Encodes what is left and empties the encoder.
    Status finish();
    uint64_t frames_written() const { return frames_sent_; }

    struct Impl;

  private:
    explicit AudioStream(std::unique_ptr<Impl> impl);
    Status encode_pending(bool all);
    // Drops what lies before the start (or the kept part) and past the end.
    void trim();
    void fade(float* stereo, uint64_t first_frame, size_t frames) const;

    std::unique_ptr<Impl> impl_;
    std::vector<float> pending_;           // interleaved frames not yet encoded
    uint64_t pending_first_ = 0;           // the run's frame that pending_ starts with
    std::optional<uint64_t> start_frame_;  // unknown until the first picture
    uint64_t keep_from_ = 0;
    bool fade_in_ = false;
    std::optional<uint64_t> end_frame_;
    uint64_t frames_sent_ = 0;
    Status failure_;
};

}  // namespace lanterns::frontend
