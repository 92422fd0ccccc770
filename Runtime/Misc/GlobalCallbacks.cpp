#include "Runtime/Misc/GlobalCallbacks.h"

GlobalCallbacks& GlobalCallbacks::Get()
{
    // Made on first use: areas register from their class initialisation, in no set order.
    static GlobalCallbacks s_Callbacks;
    return s_Callbacks;
}
