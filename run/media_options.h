// The options that shape what a run writes: the recording's frame rate and
// size, the screenshot's size, and the stretch of virtual time written.
#pragma once

#include <string>

#include "base/result.h"
#include "present/clip_range.h"
#include "present/frame_rate.h"
#include "present/video_size.h"

namespace lanterns::run {

struct PlayOptions;

struct MediaOptions {
    present::FrameRate fps = present::kShowFrameRate;
    bool fps_given = false;
    present::VideoSize size;  // of the recording and the screenshots
    bool size_given = false;
    present::ClipRange clip;  // --from and --to
    bool from_given = false;
};

// --fps, --size, --from and --to: each sets its part of `media`, or refuses
// `value` with one line saying what is wrong with it.
Status set_fps(MediaOptions& media, const std::string& value);
Status set_size(MediaOptions& media, const std::string& value);
Status set_from(MediaOptions& media, const std::string& value);
Status set_to(MediaOptions& media, const std::string& value);

// What the options ask of each other (--fps needs --record, --to comes after
// --from): one line when they do not agree.
Status check_media_options(const PlayOptions& options);

}  // namespace lanterns::run
