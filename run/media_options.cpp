#include "run/media_options.h"

#include <utility>

#include "machine/timing.h"
#include "run/play_options.h"

namespace lanterns::run {

namespace {

// Keeps a parsed value in `setting` and notes that the option was given;
// passes on the line of one that was refused.
template <typename T, typename Setting>
Status keep(Result<T> parsed, Setting& setting, bool* given = nullptr) {
    setting = LANTERNS_TRY(std::move(parsed));
    if (given != nullptr) *given = true;
    return {};
}

}  // namespace

Status set_fps(MediaOptions& media, const std::string& value) {
    return keep(present::parse_frame_rate(value), media.fps, &media.fps_given);
}

Status set_size(MediaOptions& media, const std::string& value) {
    return keep(present::parse_video_size(value), media.size, &media.size_given);
}

Status set_from(MediaOptions& media, const std::string& value) {
    return keep(time_of_option("--from", value), media.clip.from_ticks, &media.from_given);
}

Status set_to(MediaOptions& media, const std::string& value) {
    return keep(time_of_option("--to", value), media.clip.to_ticks);
}

Status check_media_options(const PlayOptions& options) {
    const MediaOptions& media = options.media;
    if (media.fps_given && !options.record_path) return Failure{"--fps needs --record FILE"};
    // The size of a recording, or of screenshots (F12 in the window).
    if (media.size_given && options.headless && !options.record_path &&
        !options.screenshot_at_ticks) {
        return Failure{"--size needs --record FILE, --screenshot-at SECONDS or the window"};
    }
    const bool writes = options.record_path || options.frames_dir || options.digests_path ||
                        options.screenshot_at_ticks;
    if ((media.from_given || media.clip.to_ticks) && !writes) {
        return Failure{std::string(media.from_given ? "--from" : "--to") +
                       " needs --record, --frames, --digests or --screenshot-at"};
    }
    if (media.clip.to_ticks && *media.clip.to_ticks <= media.clip.from_ticks) {
        return Failure{"--to must come after --from"};
    }
    // The first picture is latched one refresh after the start.
    if (media.clip.to_ticks && *media.clip.to_ticks <= machine::kTicksPerRefresh) {
        return Failure{"--to: the first picture comes at 0.0143 seconds"};
    }
    return {};
}

}  // namespace lanterns::run
