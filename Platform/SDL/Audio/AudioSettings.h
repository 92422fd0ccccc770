#pragma once
// The audio settings of ZeltaSDLControl.h, resolved against their environment defaults.
#include "Platform/SDL/Audio/AudioDriver.h"

// The driver the settings name; null (with SDL_GetError) for an unknown driver name.
std::unique_ptr<AudioDriver> CreateConfiguredAudioDriver();
