/*
 * Closes audio first, then the video mode, then resets the GLES attributes.
 */
#include "Platform/SDL/Core/SDLShutdown.h"

#include "Platform/SDL/SDLAudio.h"
#include "Platform/SDL/Video/GLESAttributes.h"
#include "Platform/SDL/Video/VideoMode.h"

void ShutdownSubsystems()
{
    SDL_CloseAudio();
    CloseVideoMode();
    ResetGLESAttributes();
}
