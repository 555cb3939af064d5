// How wall time follows a run that is shown: the show's own refresh rate, or
// one latched image per refresh of the display it is shown on.
#pragma once

namespace lanterns::present {

// How far a shown run may fall behind the wall clock (the machine computed
// for a long time without moving its clock, the process was stopped, the
// page's tab was hidden) before it starts again from where it stands
// instead of racing through the backlog: 100 ms.
inline constexpr double kMostBehindSeconds = 0.1;

enum class Pacing {
    show_clock,       // wall time follows the virtual 70.086 Hz refresh
    display_refresh,  // one latched image per display refresh
};

}  // namespace lanterns::present
