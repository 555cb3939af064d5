// The sound of a recording: a second stream beside the video, AAC for MP4,
// FLAC (24 bits) in Matroska and in lossless recordings, 48 kHz stereo.
//
// The run's sound starts at the machine's start; the video starts at its
// first latched picture. The frames before that picture's instant are left
// out, so the sound of machine time t sits at the same time in the file as
// the picture latched at t, and the recording's sound starts with its first
// frame.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "player/audio_sink.h"

struct AVFormatContext;

namespace lanterns::frontend {

class AudioStream {
  public:
    enum class Codec { aac, flac };
    // Adds the stream to `format`, before its header is written; null, with
    // `why` set, when the encoder cannot be had.
    static std::unique_ptr<AudioStream> add(AVFormatContext* format, Codec codec, std::string& why);
    ~AudioStream();

    // The run's frame at the recording's first picture.
    void start_at(uint64_t run_frame);
    // The next frames of the run; false when writing failed (failure()).
    bool take(std::span<const float> stereo);
    // Encodes what is left and empties the encoder.
    bool finish();
    uint64_t frames_written() const { return frames_sent_; }
    const std::string& failure() const { return failure_; }

    struct Impl;

  private:
    explicit AudioStream(std::unique_ptr<Impl> impl);
    bool encode_pending(bool all);
    void drop_before_start();

    std::unique_ptr<Impl> impl_;
    std::vector<float> pending_;           // interleaved frames not yet encoded
    uint64_t pending_first_ = 0;           // the run's frame that pending_ starts with
    std::optional<uint64_t> start_frame_;  // unknown until the first picture
    uint64_t frames_sent_ = 0;
    std::string failure_;
};

}  // namespace lanterns::frontend
