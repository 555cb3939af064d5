// Fullscreen for the window, with or without a window manager.
//
// SDL makes a window fullscreen by asking the window manager (on X, through
// the _NET_WM_STATE_FULLSCREEN request) and takes the screen's size as the
// window's at once. Under a bare X server (a kiosk, `xinit`) no one answers:
// the window keeps its size while SDL draws for the whole screen, and the
// picture is laid out for a drawable it does not have. Where there is no
// window manager, the window is made fullscreen by hand instead: without
// borders, moved and sized to cover its display, which a bare X server does
// at once; leaving fullscreen puts back its place, size and borders. Either
// way SDL's idea of the size is then the window's real one, which the
// painter lays the picture out for.
#pragma once

#include <SDL.h>

namespace lanterns::frontend {

class WindowFullscreen {
  public:
    explicit WindowFullscreen(SDL_Window* window);

    void set(bool fullscreen);
    bool on() const { return on_; }

  private:
    SDL_Window* window_;
    bool managed_;  // a window manager answers fullscreen requests
    bool on_ = false;
    SDL_Rect windowed_{};
};

}  // namespace lanterns::frontend
