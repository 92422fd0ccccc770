/*
 * Turns an X11 keysym into the key code reported in SDL events: the switch picks out the
 * remote-control keys, then letters and printable ASCII pass by range, and the rest become
 * SDLK_UNKNOWN.
 */
#include "Platform/SDL/Video/X11KeyMap.h"

#include "Platform/SDL/SDLKeys.h"

#include <X11/keysym.h>

int PlatformKeyFromKeysym(unsigned long keysym)
{
    switch (keysym)
    {
    case XK_Up:
    case XK_KP_Up:
        return SDLK_TV_UP;
    case XK_Down:
    case XK_KP_Down:
        return SDLK_TV_DOWN;
    case XK_Right:
    case XK_KP_Right:
        return SDLK_TV_RIGHT;
    case XK_Left:
    case XK_KP_Left:
        return SDLK_TV_LEFT;
    case XK_Return:
    case XK_KP_Enter:
        return SDLK_TV_OK;
    case XK_Escape:
    case XK_BackSpace:
        return SDLK_TV_RETURN;
    case XK_Home:
        return SDLK_TV_SMARTHUB;
    case XK_End:
        return SDLK_TV_EXIT;
    default:
        break;
    }
    // Capitals fold to lower case: XK_B (0x42) gives 0x42 - 0x41 + 0x61 = 0x62, XK_b. This has to
    // precede the ASCII range, which would return capitals unchanged.
    if (keysym >= XK_A && keysym <= XK_Z)
        return static_cast<int>(keysym - XK_A + XK_a);
    if (keysym >= XK_space && keysym <= XK_asciitilde)
        return static_cast<int>(keysym);
    return SDLK_UNKNOWN;
}
