#include "player/music_source.h"

#include <algorithm>
#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>

#include "base/invariant.h"

namespace lanterns::player {

namespace {

// The module library's reading of the bytes, or its reason for refusing them.
Result<std::unique_ptr<openmpt::module_ext>> open_module(const std::vector<uint8_t>& bytes) {
    try {
        auto module = std::make_unique<openmpt::module_ext>(bytes);
        // Play on forever: after the end the song goes on from its restart
        // position, so the counter never stops while the song is playing.
        module->set_repeat_count(-1);
        return module;
    } catch (const openmpt::exception& error) {
        return Failure{error.what()};
    }
}

}  // namespace

bool may_be_module(std::span<const uint8_t> first_bytes, uint64_t file_bytes) {
    // The module library refuses to look at nothing at all.
    if (first_bytes.empty()) return false;
    try {
        return openmpt::probe_file_header(openmpt::probe_file_header_flags_default2,
                                          first_bytes.data(), first_bytes.size(),
                                          file_bytes) != openmpt::probe_file_header_result_failure;
    } catch (const openmpt::exception&) {
        return false;
    }
}

size_t module_header_bytes() {
    return openmpt::probe_file_header_get_recommended_size();
}

Result<MusicSource> MusicSource::open(std::vector<uint8_t> module_bytes, const std::string& name) {
    auto module = open_module(module_bytes);
    if (!module) {
        return Failure{name + ": not a module the player can play (" + module.error() + ")"};
    }
    return MusicSource(std::move(module_bytes), std::move(*module));
}

MusicSource::MusicSource(std::vector<uint8_t> module_bytes,
                         std::unique_ptr<openmpt::module_ext> module)
    : module_bytes_(std::move(module_bytes)), module_(std::move(module)) {
    title_ = module_->get_metadata("title");
}

MusicSource::~MusicSource() = default;
MusicSource::MusicSource(MusicSource&&) noexcept = default;
MusicSource& MusicSource::operator=(MusicSource&&) noexcept = default;

MusicSource::Position MusicSource::position() const {
    return {module_->get_current_order(), module_->get_current_row()};
}

void MusicSource::set_mixing(Mixing mixing) {
    mixing_ = mixing;
    apply_mixing();
}

// A muted channel still reads its rows and effects, so the song's timing is
// untouched; only the mixer leaves it out.
void MusicSource::apply_mixing() {
    auto* interactive = static_cast<openmpt::ext::interactive*>(
        module_->get_interface(openmpt::ext::interactive_id));
    if (interactive == nullptr) return;
    const bool mute = mixing_ == Mixing::timing_only;
    for (int32_t channel = 0; channel < module_->get_num_channels(); ++channel) {
        interactive->set_channel_mute_status(channel, mute);
    }
}

// Frames of the song into `stereo`, which holds silence already when the
// sound is not mixed: the library then reads a cheaper mono scratch.
size_t MusicSource::read_frames(size_t count, float* stereo) {
    if (mixing_ == Mixing::mix)
        return module_->read_interleaved_stereo(kSampleRateHz, count, stereo);
    unheard_.resize(count);
    return module_->read(kSampleRateHz, count, unheard_.data());
}

void MusicSource::rewind() {
    // The same bytes were read once already, when the source was opened.
    auto module = open_module(module_bytes_);
    LANTERNS_ASSERT(module);
    module_ = std::move(*module);
    apply_mixing();
    tick_.clear();
    tick_read_floats_ = 0;
    last_tempo_ = 125;
    ticks_passed_ = 0;
}

void MusicSource::render_next_tick() {
    float first[2] = {0, 0};
    const size_t got_first = read_frames(1, first);
    if (got_first == 1) {
        const int32_t tempo = module_->get_current_tempo();
        if (tempo > 0) last_tempo_ = static_cast<uint32_t>(tempo);
    }
    const uint32_t frames = frames_per_tick(last_tempo_);
    tick_.assign(static_cast<size_t>(frames) * 2, 0.0f);
    tick_read_floats_ = 0;
    if (got_first != 1) return;  // the song cannot go on: silence at its last tempo
    tick_[0] = first[0];
    tick_[1] = first[1];
    size_t done = 1;
    while (done < frames) {
        const size_t got = read_frames(frames - done, tick_.data() + 2 * done);
        if (got == 0) break;
        done += got;
    }
}

void MusicSource::render(std::span<float> stereo) {
    size_t written = 0;
    while (written < stereo.size()) {
        if (tick_.empty()) render_next_tick();
        const size_t count = std::min(stereo.size() - written, tick_.size() - tick_read_floats_);
        std::copy_n(tick_.begin() + static_cast<std::ptrdiff_t>(tick_read_floats_), count,
                    stereo.begin() + static_cast<std::ptrdiff_t>(written));
        tick_read_floats_ += count;
        written += count;
        // A tick has passed when its last frame is out, not when the next
        // frame is asked for.
        if (tick_read_floats_ == tick_.size()) {
            ++ticks_passed_;
            tick_.clear();
        }
    }
}

}  // namespace lanterns::player
