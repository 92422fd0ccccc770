#pragma once
// Invoke and InvokeRepeating: a script method called by name after a delay, through the delayed-call
// queue, while the managed instance exists (enabled or not, active or not).
class VudoRuvoviroz;

// False (after raising nothing) when the repeat rate is refused: it must be 0 or above 0.00001.
bool IsValidInvokeRepeatRate(float repeatRate);
void InvokeDelayed(VudoRuvoviroz& behaviour, const char* name, float delay, float repeatRate);
void CancelInvoke(VudoRuvoviroz& behaviour);
void CancelInvoke(VudoRuvoviroz& behaviour, const char* name);
bool IsInvoking(VudoRuvoviroz& behaviour);
bool IsInvoking(VudoRuvoviroz& behaviour, const char* name);
