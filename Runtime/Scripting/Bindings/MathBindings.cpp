// Internal calls of the managed math structs. Structs travel by pointer; the managed layouts are the
// native ones, so the pointers are read as the native types directly.
#include "Runtime/Math/EulerConversion.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/QuaternionScripting.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"

namespace
{
// None of the four calls here allocates a result: each writes its answer through the value
// pointer, so every pointer must refer to a live struct.
void Quaternion_CUSTOM_INTERNAL_CALL_Internal_FromEulerRad(const Vector3f* euler, Quaternionf* value)
{
    *value = QuaternionScripting::EulerToQuaternion(*euler);
}

// The rotation is normalized first, because a quaternion built by a script need not have unit
// length; the script's own struct stays unchanged.
void Quaternion_CUSTOM_INTERNAL_CALL_Internal_ToEulerRad(const Quaternionf* rotation, Vector3f* value)
{
    *value = QuaternionToEuler(NormalizeSafe(*rotation));
}

// The factor t is passed on as received; no clamping to 0..1 happens at this level.
void Quaternion_CUSTOM_INTERNAL_CALL_Slerp(const Quaternionf* a, const Quaternionf* b, float t,
                                           Quaternionf* value)
{
    *value = QuaternionScripting::Slerp(*a, *b, t);
}

void Quaternion_CUSTOM_INTERNAL_CALL_LookRotation(const Vector3f* forward, const Vector3f* up,
                                                  Quaternionf* value)
{
    *value = QuaternionScripting::LookRotation(*forward, *up);
}
} // namespace

void ExportMathBindings()
{
    // Names pair with kFunctions by position, so an entry added, removed or moved here needs the
    // same change there.
    static const char* const kNames[] = {
        "ZeltaEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad",
        "ZeltaEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad",
        "ZeltaEngine.Quaternion::INTERNAL_CALL_Slerp",
        "ZeltaEngine.Quaternion::INTERNAL_CALL_LookRotation",
        nullptr,
    };
    // Registration stops at the first nullptr in either list, so both need their closing one.
    static const void* const kFunctions[] = {
        reinterpret_cast<const void*>(&Quaternion_CUSTOM_INTERNAL_CALL_Internal_FromEulerRad),
        reinterpret_cast<const void*>(&Quaternion_CUSTOM_INTERNAL_CALL_Internal_ToEulerRad),
        reinterpret_cast<const void*>(&Quaternion_CUSTOM_INTERNAL_CALL_Slerp),
        reinterpret_cast<const void*>(&Quaternion_CUSTOM_INTERNAL_CALL_LookRotation),
        nullptr,
    };
    RegisterInternalCallTable(kNames, kFunctions);
}
