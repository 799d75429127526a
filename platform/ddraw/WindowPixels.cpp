/*
 * Reports a window's drawable size as SDL gives it. Under X11, that size is replaced by the
 * window's own geometry from the X server, with XGetGeometry looked up at run time.
 */
#include "platform/ddraw/WindowPixels.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

namespace plat::ddraw
{

namespace
{

#if defined(SDL_VIDEO_DRIVER_X11)
using FGetGeometry = int (*)(Display*, Drawable, Window*, int*, int*, unsigned*, unsigned*, unsigned*, unsigned*);

FGetGeometry GetGeometry()
{
    // Looked up once. A missing library or symbol leaves null, and callers then keep SDL's size.
    static FGetGeometry function = []() -> FGetGeometry
    {
        void* library = SDL_LoadObject("libX11.so.6");
        return library ? reinterpret_cast<FGetGeometry>(SDL_LoadFunction(library, "XGetGeometry")) : nullptr;
    }();
    return function;
}
#endif

} // namespace

void RealDrawableSize(SDL_Window* window, int* w, int* h)
{
    SDL_GL_GetDrawableSize(window, w, h);
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    // Only X11 windows are asked; other windowing systems keep SDL's answer.
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    FGetGeometry geometry = GetGeometry();
    if (!geometry) return;
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!geometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &width, &height, &border, &depth))
        return;
    // A zero width or height from the server keeps SDL's size.
    if (width > 0 && height > 0)
    {
        *w = int(width);
        *h = int(height);
    }
#endif
}

} // namespace plat::ddraw
