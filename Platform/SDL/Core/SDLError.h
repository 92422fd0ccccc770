#pragma once
// Failures inside the layer: the text becomes the calling thread's SDL_GetError and is printed to
// stderr, since the layer sits below the engine's logging.
void SDLSetError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A warning that is printed but does not change SDL_GetError.
void SDLWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
