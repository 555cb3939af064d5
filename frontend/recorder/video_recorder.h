// A latch sink that writes latched images as the frames of a video file.
//
// By default the file runs at the show's exact rate, one frame per refresh
// (125875/1796 frames per second: a refresh lasts 359200 dot clocks of
// 25.175 MHz), equal images included, in step with the show. At another rate
// each frame shows the newest image latched at or before its instant
// (frame_schedule.h). The picture is 1600x1200 by default (5 wide and 6 tall
// a pixel: square pixels and an exact 4:3 picture) or any even size
// (video_picture.h). The stream is H.264, in MP4 or, for a name ending in
// .mkv, in Matroska: 4:2:0 BT.709 by default so that ordinary players and
// browsers play it, or lossless RGB for editing.
//
// The machine's thread only hands images and sound over: a thread of the
// recorder's own paints the frames and feeds the encoders, through a small
// queue, so the machine waits only while that queue is full. The work is done
// in the order it was handed over, so the file is the same byte for byte as
// when it is all done on the machine's thread.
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

#include "base/result.h"
#include "machine/latched_image.h"
#include "player/audio_sink.h"
#include "present/clip_range.h"
#include "present/frame_rate.h"
#include "present/video_size.h"

namespace lanterns::frontend {

struct VideoSettings {
    present::VideoSize size;
    present::FrameRate rate = present::kShowFrameRate;
    present::ClipRange clip;
    // The encoder's constant rate factor for 4:2:0: 0 keeps every luma and
    // chroma value, higher makes smaller files (16 shows no ringing at the
    // sharp edges of the enlarged pixels).
    int quality = 16;
    // Every pixel exactly as painted (H.264 at quantiser 0 in RGB) rather
    // than a compact 4:2:0 stream.
    bool lossless = false;
    // The run has sound: a second stream, AAC in MP4, FLAC in Matroska and in
    // lossless recordings (audio_stream.h).
    bool audio = false;
    // How many handed-over pieces of work (an image, a stretch of sound) may
    // wait for the recorder's thread; 0 does the work on the machine's thread.
    int queue_length = 8;
};

class VideoRecorder : public machine::LatchSink, public player::AudioSink {
  public:
    // Opens the file and writes its header; a failure names the path and
    // what is wrong with it.
    static Result<std::unique_ptr<VideoRecorder>> open(const std::filesystem::path& path,
                                                       const VideoSettings& settings);
    ~VideoRecorder() override;  // removes the temporary file unless finished

    // Encodes the image into the frames that show it; a failed write stops
    // the run at the next latch.
    void on_latch(const machine::LatchedImage& image, machine::InputPort& input) override;
    // Encodes the run's sound, when the recording has a sound stream.
    void on_audio(std::span<const float> stereo) override;

    // Writes what the encoders still hold and the index, then gives the file
    // its name; or why that, or an earlier write, failed.
    Status finish();

    const std::filesystem::path& path() const;
    // Frames written; complete once finish() has returned.
    uint64_t frames() const;

    struct Impl;

  private:
    explicit VideoRecorder(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace lanterns::frontend
