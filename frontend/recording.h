// `--record FILE`: the video recorder and its progress bar as one display
// sink, and the lines that tell a person what became of the file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "frontend/progress_bar.h"
#include "frontend/video_recorder.h"

namespace lanterns::frontend {

class Recording : public machine::LatchSink {
  public:
    // Opens the file; null after setting `why` to one line naming it.
    static std::unique_ptr<Recording> start(const std::filesystem::path& path,
                                            const VideoSettings& settings, std::string& why);

    // Whether the progress bar is drawn, and so whether its total is worth
    // working out.
    static bool shows_bar() { return stderr_is_terminal(); }
    void set_total_refreshes(uint64_t total) { bar_.set_total(total); }

    void on_latch(const machine::LatchedImage& image, machine::InputPort& input) override;
    // Where the run's sound goes, when the recording has a sound stream.
    player::AudioSink* audio_sink() { return recorder_.get(); }

    // Completes the file and says on standard error where it is, or why there
    // is none. Returns 0, or 1 when writing failed.
    int finish();

  private:
    explicit Recording(std::unique_ptr<VideoRecorder> recorder);

    std::unique_ptr<VideoRecorder> recorder_;
    ProgressBar bar_;
};

}  // namespace lanterns::frontend
