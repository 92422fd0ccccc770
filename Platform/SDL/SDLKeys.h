#pragma once
// Platform key codes carried in SDL_keysym::sym. Codes below 323 follow the SDL 1.2 numbering (the
// printable keys are their lower-case ASCII value); the TV remote's keys have codes of their own
// above that range.
//
// In a window the X11 keyboard stands in for the remote:
//   Up, Down, Right, Left (and the keypad arrows) -> SDLK_TV_UP, SDLK_TV_DOWN, SDLK_TV_RIGHT, SDLK_TV_LEFT
//   Return and keypad Enter                        -> SDLK_TV_OK
//   Escape and BackSpace                           -> SDLK_TV_RETURN (the remote's back key)
//   Home                                           -> SDLK_TV_SMARTHUB
//   End                                            -> SDLK_TV_EXIT
//   printable Latin-1 keys                         -> their lower-case ASCII code
// Other keys are not reported.

#ifdef __cplusplus
extern "C"
{
#endif

    typedef enum SDLKey
    {
        SDLK_UNKNOWN = 0,
        SDLK_BACKSPACE = 8,
        SDLK_RETURN = 13,
        SDLK_ESCAPE = 27,
        SDLK_SPACE = 32,
        SDLK_z = 122,

        SDLK_TV_SMARTHUB = 333,
        SDLK_TV_RETURN = 344, // back
        SDLK_TV_EXIT = 345,
        SDLK_TV_UP = 346,
        SDLK_TV_DOWN = 347,
        SDLK_TV_RIGHT = 348,
        SDLK_TV_LEFT = 349,
        SDLK_TV_OK = 354,
        // Some remotes report their OK key with the code of 'z'; the player treats both as OK.
        SDLK_TV_OK_ALT = SDLK_z,

        SDLK_LAST = 512
    } SDLKey;

#ifdef __cplusplus
} // extern "C"
#endif
