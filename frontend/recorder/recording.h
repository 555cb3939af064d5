// `--record FILE`: the video recorder and its progress bar as one display
// sink, and the lines that tell a person what became of the file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "frontend/recorder/progress_bar.h"
#include "frontend/recorder/video_recorder.h"

namespace lanterns::frontend {

class Recording : public machine::LatchSink {
  public:
    // Opens the file; a failure names it. A lossless recording at a size
    // whose pixels are not whole blocks says on standard error what it keeps.
    static Result<std::unique_ptr<Recording>> start(const std::filesystem::path& path,
                                                    const VideoSettings& settings);

    // Whether the progress bar is drawn, and so whether its total is worth
    // working out.
    static bool shows_bar() { return stderr_is_terminal(); }
    // The run's latched refreshes; the bar counts those the clip shows.
    void set_run_refreshes(uint64_t latched_refreshes);

    void on_latch(const machine::LatchedImage& image, machine::InputPort& input) override;
    // Where the run's sound goes, when the recording has a sound stream.
    player::AudioSink* audio_sink() { return recorder_.get(); }

    // Completes the file and says on standard error where it is; fails with
    // the line saying why there is none.
    Status finish();

  private:
    Recording(std::unique_ptr<VideoRecorder> recorder, const VideoSettings& settings);

    std::unique_ptr<VideoRecorder> recorder_;
    VideoSettings settings_;
    ProgressBar bar_;
};

// What --lossless keeps at a size: nothing to say at 1600x1200 and its
// whole multiples, where every pixel is an exact block, else one line.
std::optional<std::string> lossless_note(present::VideoSize size);

}  // namespace lanterns::frontend
