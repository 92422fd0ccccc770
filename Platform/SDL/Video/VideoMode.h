#pragma once
// Ends the current video mode, if any (SDL_Quit and SDL_FreeSurface).
void CloseVideoMode();
