// The virtual PC that the show's programs run on.
//
// How a frame flows. Software draws into memory and copies frames to VGA
// memory; none of that takes time. Only four things move the clock: a busy
// wait (ticks_per_busy_count per count), a wait for the vertical retrace (to
// the next refresh start R(k)), the present limiter (a frame copy made in the
// same refresh as the copy before it first waits for the next R(k)), and a far
// call to a resident program's entry (ticks_per_far_call). Whenever the clock
// passes or reaches an R(k), k >= 1, the display latches VGA memory, the DAC
// and the mode at that instant, before anything else happens then, and hands
// the image to every latch sink. The player's 50 Hz timer fires at
// j x 503500 ticks in the same walk, after a latch of the same instant.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "machine/dos_files.h"
#include "machine/keyboard.h"
#include "machine/latched_image.h"
#include "machine/memory_pool.h"
#include "machine/real_mode.h"
#include "machine/settings.h"
#include "machine/timing.h"
#include "machine/vga.h"

namespace lanterns::machine {

class Machine : private InputPort {
  public:
    explicit Machine(MachineSettings settings = {});
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    const MachineSettings& settings() const { return settings_; }

    // --- Front ends ----------------------------------------------------------
    void attach_sink(LatchSink* sink) { sinks_.push_back(sink); }
    void press_key(uint16_t key) override { keyboard_.press(key); }
    void request_stop(int exit_code) override { stop_code_ = exit_code; }
    // After the last program: move to the next refresh start and latch once
    // more, so that the final screen is always seen.
    void finish();
    uint64_t latched_refreshes() const { return latched_refreshes_; }

    // --- Clock ----------------------------------------------------------------
    uint64_t now_ticks() const { return now_ticks_; }
    uint64_t current_refresh() const { return refresh_at(now_ticks_); }
    void busy_wait(uint64_t counts);
    void wait_for_retrace();
    // A periodic timer interrupt of a resident program, fired at j x period.
    void install_timer(uint64_t period_ticks, std::function<void(Machine&, uint64_t j)> handler);

    // --- VGA ------------------------------------------------------------------
    void out8(uint16_t port, uint8_t value);
    uint8_t in8(uint16_t port);
    void set_port_observer(std::function<void(uint16_t port, uint8_t value)> observer) {
        port_observer_ = std::move(observer);
    }
    uint8_t* vga_memory() { return vga_.memory(); }
    const Vga& vga() const { return vga_; }
    // A copy of bytes offset..offset+length-1 of a frame buffer to the same
    // offsets of VGA memory, through the present limiter. A range outside the
    // source or VGA memory is a MachineFault.
    void present_to_vga(std::span<const uint8_t> source, uint32_t offset, uint32_t length);

    // --- BIOS -----------------------------------------------------------------
    void bios_set_mode(VideoMode mode);  // INT 10h function 00h
    bool bios_key_waiting();             // INT 16h function 01h
    size_t keys_waiting() { return keyboard_.waiting_count(now_ticks_); }

    // --- DOS ------------------------------------------------------------------
    DosResult dos_open(std::string_view name, uint8_t access_mode) {
        return files_.open(name, access_mode);
    }
    DosResult dos_read(uint16_t handle, std::span<uint8_t> destination) {
        return files_.read(handle, destination);
    }
    DosResult dos_close(uint16_t handle) { return files_.close(handle); }
    DosFiles& files() { return files_; }
    // Function 09h: the characters before the "$" at the text cursor, and to
    // the host. A string without "$" prints whole.
    void dos_print(std::string_view dollar_terminated);
    // Function 4Ch: unwinds to the caller of the program.
    [[noreturn]] void dos_end(int return_code);

    // --- Memory -----------------------------------------------------------------
    uint8_t* allocate_extended(uint64_t bytes) { return pool_.allocate(bytes); }
    // The end of a program releases its blocks.
    void release_program_memory() { pool_.release_all(); }
    MemoryPool& memory_pool() { return pool_; }
    ConventionalMemory& conventional_memory() { return conventional_; }

    // --- Resident programs ------------------------------------------------------
    void install_multiplex_handler(MultiplexHandler handler);
    void int2f(Registers& registers);
    void register_far_entry(FarAddress address, FarEntry entry);
    void far_call(FarAddress address, uint16_t argument, Registers& registers);

  private:
    struct Timer {
        uint64_t period_ticks;
        uint64_t next_j;
        std::function<void(Machine&, uint64_t)> handler;
    };

    // Moves the clock to `target`, latching and firing timers on the way.
    void advance_to(uint64_t target_ticks);
    void latch(uint64_t refresh);
    void check_stop() const;

    MachineSettings settings_;
    uint64_t now_ticks_ = 0;
    std::optional<uint64_t> last_present_refresh_;
    uint64_t latched_refreshes_ = 0;
    std::optional<int> stop_code_;

    Vga vga_;
    Keyboard keyboard_;
    DosFiles files_;
    MemoryPool pool_;
    ConventionalMemory conventional_;
    std::vector<MultiplexHandler> multiplex_handlers_;
    std::vector<std::pair<FarAddress, FarEntry>> far_entries_;
    std::vector<Timer> timers_;

    std::vector<LatchSink*> sinks_;
    std::unique_ptr<LatchedImage> image_;  // reused for every latch
    std::function<void(uint16_t, uint8_t)> port_observer_;
};

}  // namespace lanterns::machine
