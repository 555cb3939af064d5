// A latch sink that writes every latched image as one frame of a video file.
//
// A refresh lasts 359200 dot clocks of 25.175 MHz, so the file runs at exactly
// 125875/1796 frames per second (time base 1796/125875 s), one frame per
// latch, equal images included, and it plays in step with the show. The
// picture is enlarged by nearest neighbour, 5 wide and 6 tall by default
// (1600x1200: square pixels and an exact 4:3 picture). The stream is H.264,
// in MP4 or, for a name ending in .mkv, in Matroska: 4:2:0 BT.709 by default
// so that ordinary players and browsers play it, or lossless RGB for editing.
//
// The file is written under a temporary name beside the final one and only
// renamed when it is complete, so a run that fails half way (a full disk)
// leaves no file that looks finished.
//
// It uses FFmpeg's libraries in the process rather than the ffmpeg program
// behind a pipe: each write reports its own error, which the run can stop
// on and name in one line; frames of 2.9 MB need no copy through a pipe;
// and nothing depends on which ffmpeg program is on the path.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "machine/latched_image.h"
#include "player/audio_sink.h"

namespace lanterns::frontend {

struct VideoSettings {
    int scale_x = 5;
    int scale_y = 6;
    // The encoder's constant rate factor for 4:2:0: 0 keeps every luma and
    // chroma value, higher makes smaller files (16 shows no ringing at the
    // sharp edges of the enlarged pixels).
    int quality = 16;
    // Every pixel exactly as shown (H.264 at quantiser 0 in RGB) rather than
    // a compact 4:2:0 stream.
    bool lossless = false;
    // The run has sound: a second stream, AAC in MP4, FLAC in Matroska and in
    // lossless recordings (audio_stream.h).
    bool audio = false;
};

class VideoRecorder : public machine::LatchSink, public player::AudioSink {
  public:
    // Opens the file and writes its header. On failure returns null and sets
    // `why` to one line naming the path and what is wrong with it.
    static std::unique_ptr<VideoRecorder> open(const std::filesystem::path& path,
                                               const VideoSettings& settings, std::string& why);
    ~VideoRecorder() override;  // removes the temporary file unless finished

    // Encodes the image; a failed write stops the run.
    void on_latch(const machine::LatchedImage& image, machine::InputPort& input) override;
    // Encodes the run's sound, when the recording has a sound stream; a failed
    // write stops the run at the next latch.
    void on_audio(std::span<const float> stereo) override;

    // Writes what the encoder still holds and the index, then gives the file
    // its name. False when that, or an earlier write, failed (see failure()).
    bool finish();

    const std::filesystem::path& path() const;
    uint64_t frames() const;
    // Why writing failed; empty while all went well.
    const std::string& failure() const;

    struct Impl;

  private:
    explicit VideoRecorder(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace lanterns::frontend
