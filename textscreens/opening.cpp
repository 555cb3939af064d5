#include "textscreens/opening.h"

#include <array>
#include <string_view>

#include "common/program.h"
#include "textscreens/block_letters.h"
#include "textscreens/player_link.h"

namespace lanterns::textscreens {

namespace {

constexpr uint32_t kDelayCounts = 600000;

// Lines of ten glyphs joined without breaks. "[" shows the digit nine,
// a backslash the digit four and "]" a full stop.
constexpr std::array<std::string_view, 3> kPages = {
    "brightfen brings you"
    "lanterns of the moor"
    "in [\\]]$",

    " credits] "
    "code]]]]]]"
    "   pellmor"
    "font]]]]]]"
    "   pellmor$",

    " credits] "
    "music]]]]]"
    "       rok"
    "picture]]]"
    " ferroglen$",
};

}  // namespace

int run_opening(machine::Machine& machine) {
    return common::run_program(machine, [](common::Host& host) {
        PlayerLink link(host.machine());
        if (!start_music(link)) host.end();
        // The original enables processor interrupts here; this machine's
        // player timer runs regardless.
        BlockLetterScreen screen(host);
        screen.set_up_display();
        for (const std::string_view page : kPages) {
            if (screen.show_page(page, kDelayCounts) == PageOutcome::key_pressed) break;
        }
        host.end();
    });
}

}  // namespace lanterns::textscreens
