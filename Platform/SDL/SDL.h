#pragma once
// Everything our SDL layer offers the player and the host program.
#include "Platform/SDL/SDLAudio.h"
#include "Platform/SDL/SDLEvents.h"
#include "Platform/SDL/SDLInit.h"
#include "Platform/SDL/SDLKeys.h"
#include "Platform/SDL/SDLVideo.h"
