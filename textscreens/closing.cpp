#include "textscreens/closing.h"

#include <array>
#include <string_view>

#include "common/program.h"
#include "textscreens/block_letters.h"
#include "textscreens/player_link.h"

namespace lanterns::textscreens {

namespace {

constexpr uint32_t kDelayCounts = 800000;
constexpr int kPasses = 3;

// Lines of ten glyphs joined without breaks. "[" shows the digit nine,
// a backslash the digit four and "]" a full stop. The blanks that end pages 2
// and 3 hold the complete page for a further pause each.
constexpr std::array<std::string_view, 3> kPages = {
    "youve seen"
    "lanterns of the moor"
    "brightfen "
    "in [\\]]$",

    "written by"
    "pellmor]]]"
    "rok]]]]]]]"
    "ferroglen]"
    "     $",

    "thats all "
    "for now]  "
    "look thru "
    "read]me \\ "
    "more info $",
};

}  // namespace

int run_closing(machine::Machine& machine) {
    return common::run_program(machine, [](common::Host& host) {
        PlayerLink link(host.machine());
        if (!start_music(link)) host.end();
        // The original enables processor interrupts here; this machine's
        // player timer runs regardless.
        BlockLetterScreen screen(host);
        screen.set_up_display();
        // A key ends only the current pass. Since it stays waiting, each later
        // pass clears the grid once, sees it at its first check and ends too.
        for (int pass = 0; pass < kPasses; ++pass) {
            for (const std::string_view page : kPages) {
                if (screen.show_page(page, kDelayCounts) == PageOutcome::key_pressed) break;
            }
        }
        host.machine().bios_set_mode(machine::VideoMode::text80x25);
        host.end();
    });
}

}  // namespace lanterns::textscreens
