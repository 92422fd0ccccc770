/*
 * Folds the enabled switch, the game object's activity and loading into one added state, so
 * AddToManager and RemoveFromManager run only when that state flips.
 */
#include "Runtime/BaseClasses/Behaviour.h"

#include "Runtime/BaseClasses/TypeRecords.h"

ZELTA_DEFINE_OBJECT(Behaviour, Behaviour)

void Behaviour::UpdateEnabledState(bool active)
{
    const bool shouldRun = active && m_Enabled != 0;
    if (shouldRun == m_IsAdded)
        return;
    // Stored before the virtual call, so a nested update with the same result stops at the check
    // above.
    m_IsAdded = shouldRun;
    if (shouldRun)
        AddToManager();
    else
        RemoveFromManager();
}

void Behaviour::SetEnabled(bool enabled)
{
    if ((m_Enabled != 0) == enabled)
        return;
    m_Enabled = enabled ? 1 : 0;
    UpdateEnabledState(IsActive());
}

void Behaviour::Deactivate(DeactivateOperation)
{
    UpdateEnabledState(false);
}

void Behaviour::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Zelta::Component::AwakeFromLoad(mode);
    UpdateEnabledState(IsActive());
}

void Behaviour::Reset()
{
    Zelta::Component::Reset();
    m_Enabled = 1;
}
