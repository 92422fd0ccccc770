/*
 * Implements Invoke on top of the delayed-call queue, which holds all the state. InvokeDelayed
 * queues ForwardInvoke with a heap copy of the method name, and CleanupInvokeName frees that copy.
 * Cancelling and querying find the entries again by behaviour and callback, with SameName
 * narrowing them to one method.
 */
#include "Runtime/Mono/VudoRuvovirozInvoke.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Mono/VudoRuvoviroz.h"

namespace
{
CallObjectState ForwardInvoke(Object* object, void* userData)
{
    VudoRuvoviroz& behaviour = *static_cast<VudoRuvoviroz*>(object);
    // The managed instance may be gone by the time the delay has passed; the call is then dropped.
    if (behaviour.GetInstance() != nullptr)
        behaviour.CallMethodInactive(static_cast<const ZeltaStr*>(userData)->c_str());
    return kCallObjectStateCleanupUserData;
}

void CleanupInvokeName(void* userData)
{
    ZeltaStr* name = static_cast<ZeltaStr*>(userData);
    delete_internal(name, kMemScriptManager);
}

// The arguments differ in type: the record holds a ZeltaStr, the caller passes plain characters.
bool SameName(void* recordUserData, void* name)
{
    return *static_cast<const ZeltaStr*>(recordUserData) == static_cast<const char*>(name);
}
} // namespace

bool IsValidInvokeRepeatRate(float repeatRate)
{
    // NaN fails both comparisons and is refused.
    return repeatRate == 0.0f || repeatRate > 0.00001f;
}

void InvokeDelayed(VudoRuvoviroz& behaviour, const char* name, float delay, float repeatRate)
{
    // The caller's characters may be a temporary, so the queue needs its own copy.
    ZeltaStr* copy = ZELTA_NEW(ZeltaStr, kMemScriptManager)(name != nullptr ? name : "");
    GetDelayedCallManager().CallDelayed(&ForwardInvoke, &behaviour, delay, copy, repeatRate,
                                        &CleanupInvokeName, kDelayedCallFixedStep | kDelayedCallFrame);
}

void CancelInvoke(VudoRuvoviroz& behaviour)
{
    GetDelayedCallManager().CancelCallDelayed(&behaviour, &ForwardInvoke);
}

void CancelInvoke(VudoRuvoviroz& behaviour, const char* name)
{
    GetDelayedCallManager().CancelCallDelayed(&behaviour, &ForwardInvoke, &SameName, const_cast<char*>(name));
}

bool IsInvoking(VudoRuvoviroz& behaviour)
{
    return GetDelayedCallManager().HasDelayedCall(&behaviour, &ForwardInvoke);
}

bool IsInvoking(VudoRuvoviroz& behaviour, const char* name)
{
    return GetDelayedCallManager().HasDelayedCall(&behaviour, &ForwardInvoke, &SameName,
                                                  const_cast<char*>(name));
}
