#include "Platform/SDL/Core/SDLShutdown.h"

void ShutdownSubsystems() {}
