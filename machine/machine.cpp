/*
 * Runs the devices of the PC from a single clock. Waits, far calls and the present limiter all
 * move time through advance_to, which walks the refreshes and timer ticks on the way in time order
 * and calls sinks and timer handlers from inside that walk. A stop request is only noted when made
 * and surfaces there as an exception; the end of a program also unwinds by exception.
 */
#include "machine/machine.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <limits>

#include "machine/run_end.h"

namespace lanterns::machine {

// The later initialisers read settings_, not the moved-from parameter, so settings_ must stay
// declared ahead of the members built from it.
Machine::Machine(MachineSettings settings)
    : settings_(std::move(settings)),
      keyboard_(settings_.key_press_ticks),
      files_(settings_.current_directory, settings_.fallback_directory),
      pool_(settings_.memory_pool_bytes, settings_.memory_block_offset_bytes),
      image_(std::make_unique<LatchedImage>()) {
    vga_.set_mode(settings_.start_mode);
}

void Machine::check_stop() const {
    if (stop_code_) throw RunStopped{*stop_code_};
}

void Machine::latch(uint64_t refresh) {
    // Counted even when no sink is attached; only the filling of the image is skipped.
    ++latched_refreshes_;
    if (sinks_.empty()) return;
    image_->refresh = refresh;
    vga_.latch_into(*image_);
    // The one image is refilled at the next latch, so a sink must copy whatever it wants to keep.
    for (LatchSink* sink : sinks_) sink->on_latch(*image_, *this);
}

void Machine::advance_to(uint64_t target_ticks) {
    // A stop asked for since the last move takes effect here, even if the target is the present
    // tick.
    check_stop();
    while (true) {
        // The next event: a refresh start or a timer, whichever comes first;
        // at the same instant the latch comes first.
        uint64_t next = refresh_start_ticks(refresh_at(now_ticks_) + 1);
        bool is_latch = true;
        for (const Timer& timer : timers_) {
            const uint64_t at = timer.next_j * timer.period_ticks;
            // Strictly less, so a timer due at the refresh start leaves is_latch set; the loop
            // further down then fires it in the same pass, after the latch.
            if (at < next) {
                next = at;
                is_latch = false;
            }
        }
        // An event exactly at the target still happens within this call.
        if (next > target_ticks) break;
        now_ticks_ = next;
        if (is_latch) {
            latch(refresh_at(next));
            // A sink may have asked to stop during the latch; timers of the same instant then do
            // not fire.
            check_stop();
        }
        // Timers due at the same instant fire in the order they were installed.
        for (Timer& timer : timers_) {
            if (timer.next_j * timer.period_ticks == now_ticks_) {
                timer.handler(*this, timer.next_j);
                ++timer.next_j;
            }
        }
    }
    now_ticks_ = target_ticks;
}

void Machine::finish() {
    advance_to(refresh_start_ticks(current_refresh() + 1));
}

void Machine::busy_wait(uint64_t counts) {
    advance_to(now_ticks_ + counts * settings_.ticks_per_busy_count);
}

void Machine::wait_for_retrace() {
    // Wait while the retrace bit is set, then until it is set: with the clock
    // standing still between polls that lands on the next refresh start.
    advance_to(refresh_start_ticks(current_refresh() + 1));
}

void Machine::install_timer(uint64_t period_ticks,
                            std::function<void(Machine&, uint64_t)> handler) {
    // The first firing is strictly after now: with a period of 100, installing at 250 gives j = 3
    // (tick 300), and installing at 300 gives j = 4. The period must not be zero.
    const uint64_t first_j = now_ticks_ / period_ticks + 1;
    timers_.push_back(Timer{period_ticks, first_j, std::move(handler)});
}

void Machine::out8(uint16_t port, uint8_t value) {
    // The observer sees every write, including those to ports that ignore it.
    if (port_observer_) port_observer_(port, value);
    switch (port) {
        case kPortDacWriteIndex:
            vga_.write_dac_index(value);
            break;
        case kPortDacData:
            vga_.write_dac_data(value);
            break;
        default:
            break;  // a port with nothing behind it ignores the write
    }
}

uint8_t Machine::in8(uint16_t port) {
    if (port == kPortInputStatus) return in_retrace(now_ticks_) ? kRetraceBit : 0;
    return 0xFF;  // an open bus
}

void Machine::present_to_vga(std::span<const uint8_t> source, uint32_t offset, uint32_t length) {
    // Comparing length with the room left after offset avoids offset + length, which could wrap in
    // 32 bits. Both range checks precede the wait, so a bad range costs no time.
    if (offset > kVgaMemoryBytes || length > kVgaMemoryBytes - offset) {
        throw MachineFault("frame copy past the end of VGA memory");
    }
    if (offset > source.size() || length > source.size() - offset) {
        throw MachineFault("frame copy past the end of the frame buffer");
    }
    // Empty before the first copy, so that one never waits.
    if (last_present_refresh_ == current_refresh()) wait_for_retrace();
    std::copy_n(source.begin() + offset, length, vga_.memory() + offset);
    // Read afresh, because the wait above may have moved the clock to a new refresh.
    last_present_refresh_ = current_refresh();
}

void Machine::bios_set_mode(VideoMode mode) {
    vga_.set_mode(mode);
}

bool Machine::bios_key_waiting() {
    return keyboard_.key_waiting(now_ticks_);
}

void Machine::dos_print(std::string_view dollar_terminated) {
    const std::string_view text = dollar_terminated.substr(0, dollar_terminated.find('$'));
    vga_.print_text(text);
    // A print callback replaces the output to stderr; the text reaches the screen either way.
    if (settings_.on_print) {
        settings_.on_print(text);
    } else {
        std::cerr << text << std::flush;
    }
}

void Machine::dos_end(int return_code) {
    throw ProgramEnded{return_code};
}

void Machine::install_multiplex_handler(MultiplexHandler handler) {
    multiplex_handlers_.push_back(std::move(handler));
}

void Machine::int2f(Registers& registers) {
    // The newest handler is asked first, and one that returns true keeps the call from those
    // installed before it.
    for (auto it = multiplex_handlers_.rbegin(); it != multiplex_handlers_.rend(); ++it) {
        if ((*it)(*this, registers)) return;
    }
    // Nobody answered: the registers come back as they went in.
}

void Machine::register_far_entry(FarAddress address, FarEntry entry) {
    far_entries_.emplace_back(address, std::move(entry));
}

void Machine::far_call(FarAddress address, uint16_t argument, Registers& registers) {
    // The first match wins, so an address registered twice keeps its earlier entry.
    const auto it = std::find_if(far_entries_.begin(), far_entries_.end(),
                                 [&](const auto& entry) { return entry.first == address; });
    if (it == far_entries_.end()) {
        char where[64];
        std::snprintf(where, sizeof where, "%04X:%04X", address.segment, address.offset);
        throw MachineFault(std::string("far call to ") + where +
                           ", which no resident program owns");
    }
    // The time is charged before the entry runs, so refreshes and timers due in that span come
    // first, and a pending stop prevents the call.
    advance_to(now_ticks_ + settings_.ticks_per_far_call);
    it->second(*this, registers, argument);
}

}  // namespace lanterns::machine
