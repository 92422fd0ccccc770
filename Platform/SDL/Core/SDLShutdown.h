#pragma once
// Closes the audio device and the video mode, whichever are open; SDL_Quit's work besides the queue.
void ShutdownSubsystems();
