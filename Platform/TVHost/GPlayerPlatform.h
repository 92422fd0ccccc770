#pragma once
// The game host's platform version handshake: the player asks for the host's version and announces
// the version it was built for.

// The host's platform version; a player built for mouse and sensor events needs more than 1000.
unsigned int Get_GPlayer_Platform_Version();
// Tells the host which platform version the player uses (the player passes 1001).
void Set_USE_GP_Pfm_VER(unsigned int version);
