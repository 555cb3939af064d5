// The page's "save as video": the latch and sound sink of an unpaced run
// whose frames and sound go to the browser's encoders, painted and timed as
// the native recorder paints and times them.
//
// Each latched image becomes the output frames the frame schedule gives it
// (one per refresh at the show's rate, by the --fps rule at another), painted
// at 1600x1200 in whole 5x6 blocks as BT.709 4:2:0 planes; an unchanged
// picture is not painted or handed over again. Frame n starts at
// round(n x seconds x 10^6 / frames) microseconds and lasts until the next
// one, the last one until the end of the time the frames stand for, so the
// file ends where the native file ends. The sound is the part of the run's
// sound that the native file keeps (sound_cut.h), the very samples.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/exit_codes.h"
#include "machine/latched_image.h"
#include "player/audio_sink.h"
#include "present/frame_rate.h"
#include "present/frame_schedule.h"
#include "present/sound_cut.h"
#include "present/video_picture.h"
#include "present/video_size.h"

namespace lanterns::web {

// What the sink asks of the browser: its encoders, and time to run.
class VideoHost {
  public:
    virtual ~VideoHost() = default;
    // The picture of the frames from here on: luma, then the blue and the
    // red chroma plane, each plane's rows one after another.
    virtual void picture(std::span<const uint8_t> i420) = 0;
    // One frame of the newest picture.
    virtual void frame(uint64_t timestamp_us, uint64_t duration_us) = 0;
    // The file's next stereo frames of sound, interleaved left, right.
    virtual void sound(std::span<const float> stereo) = 0;
    // Lets the browser run, for as long as its encoders hold as much as they
    // should; `progress` is the share of the run latched so far. False when
    // the visitor has cancelled.
    virtual bool wait_for_room(double progress) = 0;
};

class VideoSink : public machine::LatchSink, public player::AudioSink {
  public:
    // The exit code of a run the visitor cancelled, as of one a person ends
    // with Ctrl+C.
    static constexpr int kCancelledExitCode = base::kExitInterrupted;

    // `run_refreshes`: how many refreshes the run latches, for the progress.
    VideoSink(VideoHost& host, present::FrameRate rate, uint64_t run_refreshes);

    void on_latch(const machine::LatchedImage& image, machine::InputPort& input) override;
    void on_audio(std::span<const float> stereo) override;

    // After the run: hands over the sound left and the last frame. Returns
    // where the file ends, in microseconds from its first frame.
    uint64_t finish();

    uint64_t frames() const { return schedule_.frames(); }
    bool cancelled() const { return cancelled_; }

  private:
    uint64_t timestamp_us(uint64_t frame) const;
    // Hands over the frame that waits for its length, lasting until `end_us`.
    void hand_over_pending(uint64_t end_us);
    void paint(const machine::LatchedImage& image);
    void hand_over_sound();

    VideoHost& host_;
    present::FrameRate rate_;
    uint64_t run_refreshes_;
    present::FrameSchedule schedule_;
    present::SoundCut sound_;
    present::VideoSize size_;
    present::FramePainter painter_;
    std::vector<uint8_t> i420_;
    std::unique_ptr<machine::LatchedImage> painted_;  // the picture the browser holds
    std::optional<uint64_t> pending_frame_;           // handed over once its length is known
    bool cancelled_ = false;
};

}  // namespace lanterns::web
