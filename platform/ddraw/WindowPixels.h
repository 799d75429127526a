// Inside the DirectDraw facade: the size a window really has on its
// display.
//
// SDL takes a full-screen window for the size of the display mode it
// asked for; a display without a window manager may keep the window at
// the size it had, which only the display itself knows. Under X11 the
// window's geometry is asked of the X server (libX11 loaded through SDL,
// so nothing links against it); elsewhere, or when that fails, SDL's
// drawable size is the answer. Thread: the window's owner.
#pragma once

struct SDL_Window;

namespace plat::ddraw
{

void RealDrawableSize(SDL_Window* window, int* w, int* h);

} // namespace plat::ddraw
