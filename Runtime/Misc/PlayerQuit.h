#pragma once
// The host's quit request. The host may call Quit from any of its threads, at any time of the player's
// life, including while the managers are being torn down: the request is one atomic flag that lives
// for the whole process, and only the main thread turns it into the input manager's quit flags.

void RequestPlayerQuitFromHost();
bool IsPlayerQuitRequestedFromHost();
// A new Game_Main starts with no request.
void ResetPlayerQuitRequestFromHost();
