#include "run/media_options.h"

#include "machine/timing.h"
#include "run/play_options.h"

namespace lanterns::apps {

std::optional<std::string> apply_media_option(MediaOptions& media, const std::string& option,
                                              const std::string& value) {
    if (option == "--fps") {
        auto rate = frontend::parse_frame_rate(value);
        if (!rate) return rate.error();
        media.fps = *rate;
        media.fps_given = true;
    } else if (option == "--size") {
        auto size = frontend::parse_video_size(value);
        if (!size) return size.error();
        media.size = *size;
        media.size_given = true;
    } else if (option == "--from" || option == "--to") {
        const auto ticks = seconds_to_ticks(value);
        if (!ticks) return option + ": not a time in seconds: " + value;
        if (option == "--from") {
            media.clip.from_ticks = *ticks;
            media.from_given = true;
        } else {
            media.clip.to_ticks = *ticks;
        }
    } else {
        return std::nullopt;
    }
    return std::string();
}

std::string check_media_options(const PlayOptions& options) {
    const MediaOptions& media = options.media;
    if (media.fps_given && !options.record_path) return "--fps needs --record FILE";
    // The size of a recording, or of screenshots (F12 in the window).
    if (media.size_given && options.headless && !options.record_path &&
        !options.screenshot_at_ticks) {
        return "--size needs --record FILE, --screenshot-at SECONDS or the window";
    }
    const bool writes = options.record_path || options.frames_dir || options.digests_path ||
                        options.screenshot_at_ticks;
    if ((media.from_given || media.clip.to_ticks) && !writes) {
        return std::string(media.from_given ? "--from" : "--to") +
               " needs --record, --frames, --digests or --screenshot-at";
    }
    if (media.clip.to_ticks && *media.clip.to_ticks <= media.clip.from_ticks) {
        return "--to must come after --from";
    }
    // The first picture is latched one refresh after the start.
    if (media.clip.to_ticks && *media.clip.to_ticks <= machine::kTicksPerRefresh) {
        return "--to: the first picture comes at 0.0143 seconds";
    }
    return {};
}

}  // namespace lanterns::apps
