/*
 * Returns the host's version and stores the player's announced one in separate fields under the
 * shared mutex; the two are not compared, and announcing does not change what is returned.
 */
#include "Platform/TVHost/GPlayerPlatform.h"

#include "Platform/TVHost/TVHostState.h"

unsigned int Get_GPlayer_Platform_Version()
{
    TVHostState& state = GetTVHostState();
    std::lock_guard<std::mutex> lock(state.m_Mutex);
    state.RecordCall("Get_GPlayer_Platform_Version");
    return state.m_PlatformVersion;
}

void Set_USE_GP_Pfm_VER(unsigned int version)
{
    TVHostState& state = GetTVHostState();
    std::lock_guard<std::mutex> lock(state.m_Mutex);
    state.RecordCall("Set_USE_GP_Pfm_VER %u", version);
    state.m_AnnouncedVersion = version;
}
