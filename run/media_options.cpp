#include "run/media_options.h"

#include "machine/timing.h"
#include "run/play_options.h"

namespace lanterns::apps {

Status set_fps(MediaOptions& media, const std::string& value) {
    auto rate = frontend::parse_frame_rate(value);
    if (!rate) return Failure{rate.error()};
    media.fps = *rate;
    media.fps_given = true;
    return {};
}

Status set_size(MediaOptions& media, const std::string& value) {
    auto size = frontend::parse_video_size(value);
    if (!size) return Failure{size.error()};
    media.size = *size;
    media.size_given = true;
    return {};
}

Status set_from(MediaOptions& media, const std::string& value) {
    const Result<uint64_t> ticks = time_of_option("--from", value);
    if (!ticks) return Failure{ticks.error()};
    media.clip.from_ticks = *ticks;
    media.from_given = true;
    return {};
}

Status set_to(MediaOptions& media, const std::string& value) {
    const Result<uint64_t> ticks = time_of_option("--to", value);
    if (!ticks) return Failure{ticks.error()};
    media.clip.to_ticks = *ticks;
    return {};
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

}  // namespace lanterns::apps
