// How wall time follows a run that is shown: the show's own refresh rate, or
// one latched image per refresh of the display it is shown on.
#pragma once

namespace lanterns::frontend {

enum class Pacing {
    show_clock,       // wall time follows the virtual 70.086 Hz refresh
    display_refresh,  // one latched image per display refresh
};

}  // namespace lanterns::frontend
