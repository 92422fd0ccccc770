/*
 * Takes a fixed list of managers from the file and puts each into its context slot, stopping at
 * the first one that is missing, of the wrong type or, for the build settings, incompatible.
 * Managers handled before a failure stay installed, so a caller that gets an error text must give
 * up start-up rather than go on.
 */
#include "Runtime/Misc/PlayerSettingsLoading.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Order matters: the build settings come before graphics and quality settings, so incompatible
// data is refused before those are loaded.
const int kSettingsManagers[] = {
    ManagerContext::kPlayerSettings,  ManagerContext::kInputManager,
    ManagerContext::kBuildSettings,   ManagerContext::kGraphicsSettings,
    ManagerContext::kQualitySettings, ManagerContext::kRuntimeInitializeOnLoadManager,
};
} // namespace

ZeltaStr PlayerLoadSettingsAndInput(const char* path)
{
    for (int index : kSettingsManagers)
    {
        const RTTI* type = GetManagerContext().GetManagerType(index);
        const int32_t instanceID = GetPersistentManager().GetInstanceIDFromPathAndFileID(path, index + 1);
        Object* object = PPtr<Object>(instanceID);
        const bool valid = object != nullptr && type != nullptr && object->IsDerivedFrom(type);
        // Written on failure too, so that null replaces whatever the slot held before.
        SetManagerPtrInContext(index, valid ? object : nullptr);
        if (!valid)
            return Format("Failed to load %s (internal index #%i).\r\nMost likely data file is corrupted, or "
                          "built with mismatching\r\neditor and platform support versions.",
                          ManagerContext::GetManagerClassName(index), index);
        // Data from an engine too old to read: the build settings refused it while reading.
        if (index == ManagerContext::kBuildSettings &&
            !static_cast<BuildSettings*>(object)->IsCompatibleVersion())
        {
            // The object passed the type check and was installed above, so it has to be taken out
            // again.
            SetManagerPtrInContext(index, nullptr);
            return ZeltaStr("Incompatible build settings.");
        }
    }
    return ZeltaStr();
}
