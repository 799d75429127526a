// The X server's stamp of a key or mouse-button event, read from the
// window-system event that SDL sends before the event it makes of it. Apart from the rest
// of the input source: Xlib's headers define names (None, KeyPress, Bool)
// that clash with ordinary code.
#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdint>

namespace plat::detail
{

bool X11InputEventTime(const SDL_Event& event, std::uint32_t* time)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    if (x.type == KeyPress || x.type == KeyRelease)
    {
        *time = static_cast<std::uint32_t>(x.xkey.time);
        return true;
    }
    if (x.type == ButtonPress || x.type == ButtonRelease)
    {
        *time = static_cast<std::uint32_t>(x.xbutton.time);
        return true;
    }
    return false;
#else
    (void)event;
    (void)time;
    return false;
#endif
}

} // namespace plat::detail
