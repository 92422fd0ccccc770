/*
 * One process-wide table maps slot numbers to manager objects, with a parallel table of the types
 * looked up from the class names below. Access to the objects by index goes through a bounds check
 * that logs, while the name and type queries answer a bad index quietly with an empty string or
 * null. The slots do not own their objects: nothing here deletes one, so a manager has to be taken
 * out before its pointer goes stale.
 */
#include "Runtime/BaseClasses/ManagerContext.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/TypeInfoManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
ManagerContext gManagerContext;

// Indexed by the Managers enum, so both must change together: kTimeManager is 7 and entry 7 is
// "TimeManager". A list that is too short still compiles and leaves null names at the end.
const char* const kManagerClassNames[ManagerContext::kManagerCount] = {
    "PlayerSettings",
    "InputManager",
    "TagManager",
    "AudioManager",
    "ScriptMapper",
    "MonoManager",
    "GraphicsSettings",
    "TimeManager",
    "DelayedCallManager",
    "PhysicsManager",
    "BuildSettings",
    "QualitySettings",
    "ResourceManager",
    "NetworkManager",
    "MasterServerInterface",
    "NavMeshProjectSettings",
    "Physics2DSettings",
    "ZeltaAdsManager",
    "ClusterInputManager",
    "RuntimeInitializeOnLoadManager",
    "CloudWebServicesManager",
    "ZeltaAnalyticsManager",
    "ZeltaConnectSettings",
    "CrashReportManager",
    "OcclusionCullingSettings",
    "RenderSettings",
    "LightmapSettings",
    "NavMeshSettings",
};

bool IsManagerIndex(int index)
{
    if (index >= 0 && index < ManagerContext::kManagerCount)
        return true;
    ErrorString(Format("Manager index %d is outside the manager table (0 to %d).", index,
                       ManagerContext::kManagerCount - 1));
    return false;
}
} // namespace

const char* ManagerContext::GetManagerClassName(int index)
{
    return index >= 0 && index < kManagerCount ? kManagerClassNames[index] : "";
}

// Needs the classes to be registered already; until it has run, every slot type is null.
void ManagerContext::InitializeClasses()
{
    for (int i = 0; i < kManagerCount; ++i)
        m_ManagerTypes[i] = TypeManager::Get().ClassNameToTypeInfo(kManagerClassNames[i]);
}

const RTTI* ManagerContext::GetManagerType(int index) const
{
    return index >= 0 && index < kManagerCount ? m_ManagerTypes[index] : nullptr;
}

const ManagerContext& GetManagerContext()
{
    return gManagerContext;
}

void ManagerContextInitializeClasses()
{
    gManagerContext.InitializeClasses();
}

Object* GetManagerFromContext(int index)
{
    return IsManagerIndex(index) ? gManagerContext.m_Managers[index] : nullptr;
}

GameManager* GetGameManagerIfExists(int index)
{
    Object* manager = GetManagerFromContext(index);
    return manager != nullptr && manager->IsDerivedFrom<GameManager>() ? static_cast<GameManager*>(manager)
                                                                       : nullptr;
}

// The object's class is not compared with the slot's type, and a manager that was in the slot is
// overwritten without being destroyed.
void SetManagerPtrInContext(int index, Object* manager)
{
    if (IsManagerIndex(index))
        gManagerContext.m_Managers[index] = manager;
}

// Compares addresses only and never reads the object, so it also works on a manager that is partly
// torn down.
void RemoveManagerFromContext(const Object* manager)
{
    if (manager == nullptr)
        return;
    for (Object*& slot : gManagerContext.m_Managers)
    {
        if (slot == manager)
            slot = nullptr;
    }
}
