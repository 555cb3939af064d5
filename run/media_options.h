// The options that shape what a run writes: the recording's frame rate and
// size, the screenshot's size, and the stretch of virtual time written.
#pragma once

#include <optional>
#include <string>

#include "present/clip_range.h"
#include "present/frame_rate.h"
#include "present/video_size.h"

namespace lanterns::apps {

struct PlayOptions;

struct MediaOptions {
    frontend::FrameRate fps = frontend::kShowFrameRate;
    bool fps_given = false;
    frontend::VideoSize size;  // of the recording and the screenshots
    bool size_given = false;
    frontend::ClipRange clip;  // --from and --to
    bool from_given = false;
};

// Applies --fps, --size, --from or --to; nullopt when `option` is none of
// them, else an empty string or one line saying what is wrong.
std::optional<std::string> apply_media_option(MediaOptions& media, const std::string& option,
                                              const std::string& value);

// What the options ask of each other (--fps needs --record, --to comes after
// --from); empty when they agree.
std::string check_media_options(const PlayOptions& options);

}  // namespace lanterns::apps
