#pragma once
// The manager table: one slot per game manager, each with the type the slot must hold. Slots below
// kGlobalManagerCount hold the global game managers (one per process, from the global game managers
// file, stored there as local file ID slot + 1); the rest hold the level managers of the active
// scene. Only the main thread reads and writes the table.
#include "Runtime/BaseClasses/BaseClassesFwd.h"

class ManagerContext
{
public:
    enum Managers
    {
        kPlayerSettings = 0,
        kInputManager = 1,
        kTagManager = 2,
        kAudioManager = 3,
        kScriptMapper = 4,
        kMonoManager = 5,
        kGraphicsSettings = 6,
        kTimeManager = 7,
        kDelayedCallManager = 8,
        kPhysicsManager = 9,
        kBuildSettings = 10,
        kQualitySettings = 11,
        kResourceManager = 12,
        kNetworkManager = 13,
        kMasterServerInterface = 14,
        kNavMeshProjectSettings = 15,
        kPhysics2DSettings = 16,
        kZeltaAdsManager = 17,
        kClusterInputManager = 18,
        kRuntimeInitializeOnLoadManager = 19,
        kCloudWebServicesManager = 20,
        kZeltaAnalyticsManager = 21,
        kZeltaConnectSettings = 22,
        kCrashReportManager = 23,
        kGlobalManagerCount = 24,
        kOcclusionCullingSettings = 24,
        kRenderSettings = 25,
        kLightmapSettings = 26,
        kNavMeshSettings = 27,
        kManagerCount = 28,
    };

    // The class name each slot holds.
    static const char* GetManagerClassName(int index);

    // Looks the slot types up by class name; a class that is not registered leaves its slot without
    // a type (nothing is ever loaded into it).
    void InitializeClasses();
    const RTTI* GetManagerType(int index) const;

    Object* m_Managers[kManagerCount] = {};
    const RTTI* m_ManagerTypes[kManagerCount] = {};
};

const ManagerContext& GetManagerContext();
void ManagerContextInitializeClasses();

// Null for an empty slot or an index outside the table (which is also reported).
Object* GetManagerFromContext(int index);
GameManager* GetGameManagerIfExists(int index);
// Refused (and reported) for an index outside the table. Null empties the slot.
void SetManagerPtrInContext(int index, Object* manager);
// Empties every slot that holds this object; a manager calls it when it is destroyed.
void RemoveManagerFromContext(const Object* manager);
