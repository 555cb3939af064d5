/*
 * Switches the window between windowed and fullscreen, asking SDL where a window manager runs and
 * resizing by hand where none does. Which of the two applies is found out once, when the object is
 * made.
 */
#include "frontend/window/window_fullscreen.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace lanterns::frontend {

namespace {

// Whether a window manager runs on the window's X display, as the window
// manager says itself (EWMH: a _NET_SUPPORTING_WM_CHECK window on the root).
// Displays other than X always have one (Wayland's compositor).
bool has_window_manager(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL fills the structure only when told which version the caller was built with; a failed
    // call would count as having a window manager.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    Display* display = info.info.x11.display;
    // True asks only for an atom that already exists: None means that nobody on this server has
    // named it, so no window can carry the property.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                          XA_WINDOW, &type, &format, &items, &left, &data);
    const bool found = status == Success && type == XA_WINDOW && items == 1;
    if (data != nullptr) XFree(data);
    return found;
}

}  // namespace

WindowFullscreen::WindowFullscreen(SDL_Window* window)
    : window_(window), managed_(has_window_manager(window)) {}

void WindowFullscreen::set(bool fullscreen) {
    if (fullscreen == on_) return;
    on_ = fullscreen;
    SDL_ShowCursor(on_ ? SDL_DISABLE : SDL_ENABLE);
    if (managed_) {
        SDL_SetWindowFullscreen(window_, on_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        return;
    }
    if (on_) {
        // Read before the borders go and the size changes, since leaving fullscreen restores these
        // values.
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
        // Starts with the window's own size, which stays in force if the display's bounds cannot
        // be read.
        SDL_Rect screen{0, 0, windowed_.w, windowed_.h};
        SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &screen);
        SDL_SetWindowBordered(window_, SDL_FALSE);
        SDL_SetWindowPosition(window_, screen.x, screen.y);
        SDL_SetWindowSize(window_, screen.w, screen.h);
        SDL_RaiseWindow(window_);
    } else {
        SDL_SetWindowBordered(window_, SDL_TRUE);
        SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    }
}

}  // namespace lanterns::frontend
