/*
 * Implements the native side of the managed AnimationCurve, Gradient and RectOffset classes. Each
 * Create call allocates an engine value, records it in a mutex-guarded map and returns the raw
 * pointer, which managed code passes back to the accessors and finally to Destroy. The accessors
 * check that pointer for null but do not look it up in the map, so it must not be used once its
 * value has been released. Values still recorded after the runtime has stopped are freed in one
 * sweep. ExportSerializedValueBindings has to run before managed code calls any of these
 * functions.
 */
#include "Runtime/Mono/Serialization/SerializedValueBindings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/RectOffset.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/NeverDestroyed.h"

namespace
{
// The values managed objects own, recorded from creation to their owner's finalizer. The collector
// does not finalize every object still alive when the runtime stops: what those own is freed from
// the record then.
class LiveWrappedValues
{
public:
    static LiveWrappedValues& Get()
    {
        // A function-local static is built on first use, and C++ guarantees that two threads
        // arriving together build it only once.
        static NeverDestroyed<LiveWrappedValues> s_Values;
        return s_Values.Get();
    }
    using Deleter = void (*)(void*);
    template <class T>
    T* Add(T* value, Deleter deleter)
    {
        // Mono runs finalizers on a thread of their own, so a release can arrive while another
        // thread is creating a value. Every access to the map therefore takes this lock.
        Mutex::AutoLock lock(m_Mutex);
        m_Values.emplace(value, deleter);
        return value;
    }
    // False for a pointer that was never handed out (or was already released).
    bool Remove(void* value)
    {
        Mutex::AutoLock lock(m_Mutex);
        // Erasing by key returns 1 or 0, so of two releases of the same pointer only the first
        // gets true.
        return m_Values.erase(value) != 0;
    }
    size_t Count()
    {
        Mutex::AutoLock lock(m_Mutex);
        return m_Values.size();
    }
    // Hands every recorded value to `release` with its deleter and forgets them.
    template <class Release>
    void ReleaseAll(Release&& release)
    {
        // The lock is held for the whole sweep, and `release` must not add or remove entries:
        // erasing the current one would invalidate the iteration. The map is cleared only after
        // the loop, so the deleters run while their entries are still present.
        Mutex::AutoLock lock(m_Mutex);
        for (const auto& [value, deleter] : m_Values)
            release(value, deleter);
        m_Values.clear();
    }

private:
    Mutex m_Mutex;
    std::unordered_map<void*, Deleter, std::hash<void*>, std::equal_to<void*>,
                       stl_allocator<std::pair<void* const, Deleter>, kMemScriptManagerId>>
        m_Values;
};

// Releases a value its owner's finalizer hands back; a finalizer of an object whose constructor
// never ran passes zero.
template <class T, const MemLabelId& kLabel>
void DeleteWrappedValue(void* pointer)
{
    T* value = static_cast<T*>(pointer);
    ZELTA_DELETE(value, kLabel);
}

// The deleter is instantiated with the same type and memory label as the allocation. The record
// stores only a void pointer, so this function pointer is what lets the shutdown sweep free each
// value as its real type.
template <class T, const MemLabelId& kLabel>
T* CreateWrappedValue()
{
    return LiveWrappedValues::Get().Add(ZELTA_NEW(T, kLabel), &DeleteWrappedValue<T, kLabel>);
}

// Uses the type and label of the calling Destroy function rather than the recorded deleter, so
// each Destroy must name the same pair as its Create. A null pointer or one no longer in the
// record is ignored, which makes a repeated release harmless. The lock is already dropped when the
// value is deleted.
template <class T, const MemLabelId& kLabel>
void ReleaseWrappedValue(void* pointer)
{
    if (pointer != nullptr && LiveWrappedValues::Get().Remove(pointer))
        DeleteWrappedValue<T, kLabel>(pointer);
}

AnimationCurve* Curve(void* pointer)
{
    return static_cast<AnimationCurve*>(pointer);
}

void* AnimationCurve_Internal_Create()
{
    return CreateWrappedValue<AnimationCurve, kMemAnimation>();
}

void AnimationCurve_Internal_Destroy(void* curve)
{
    ReleaseWrappedValue<AnimationCurve, kMemAnimation>(curve);
}

int32_t AnimationCurve_Internal_GetKeyCount(void* curve)
{
    return curve != nullptr ? Curve(curve)->GetKeyCount() : 0;
}

// The output key is written on every path: a null curve or an index outside 0 to count - 1 yields
// a default-constructed key, so the caller never reads a stale one.
void AnimationCurve_Internal_GetKey(void* curve, int32_t index, KeyframeFloat* key)
{
    if (curve != nullptr && index >= 0 && index < Curve(curve)->GetKeyCount())
        *key = Curve(curve)->GetKeys()[size_t(index)];
    else
        *key = KeyframeFloat();
}

// Overwrites the key in place and does not move it. A new time can therefore leave the keys out of
// order until Validate sorts them again. An index out of range changes nothing.
void AnimationCurve_Internal_SetKey(void* curve, int32_t index, const KeyframeFloat* key)
{
    if (curve != nullptr && index >= 0 && index < Curve(curve)->GetKeyCount())
        Curve(curve)->GetKeys()[size_t(index)] = *key;
}

void AnimationCurve_Internal_Resize(void* curve, int32_t count)
{
    // A negative count is clamped before the cast, because -1 converted to size_t would ask for an
    // enormous array. A count of -3 empties the curve.
    if (curve != nullptr)
        Curve(curve)->GetKeys().resize_initialized(size_t(std::max(count, 0)));
}

// Restores a curve to finite keys in ascending time after keys were written one by one. Keys at
// times 2, NaN and 1 end up as 1 and 2.
void AnimationCurve_Internal_Validate(void* curve)
{
    if (curve == nullptr)
        return;
    AnimationCurve::KeyframeContainer& keys = Curve(curve)->GetKeys();
    auto invalid = [](const KeyframeFloat& key)
    { return !std::isfinite(key.time) || !std::isfinite(key.value); };
    // Non-finite keys have to go before the sort: NaN compares false with everything, which breaks
    // the ordering std::stable_sort requires.
    keys.erase(std::remove_if(keys.begin(), keys.end(), invalid), keys.end());
    // The stable sort keeps keys with equal times in their existing relative order, and none of
    // them is dropped.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const KeyframeFloat& a, const KeyframeFloat& b) { return a.time < b.time; });
}

// `post` selects the side: nonzero means after the last key, zero before the first. The curve
// stores its own wrap codes, so the getter and the setter convert in opposite directions and
// managed code deals only in wrap modes.
int32_t AnimationCurve_Internal_GetWrapMode(void* curve, int32_t post)
{
    if (curve == nullptr)
        return 0;
    return CurveWrapCodeToWrapMode(post != 0 ? Curve(curve)->GetPostInfinityCode()
                                             : Curve(curve)->GetPreInfinityCode());
}

void AnimationCurve_Internal_SetWrapMode(void* curve, int32_t post, int32_t mode)
{
    if (curve == nullptr)
        return;
    if (post != 0)
        Curve(curve)->SetPostInfinityCode(WrapModeToCurveWrapCode(mode));
    else
        Curve(curve)->SetPreInfinityCode(WrapModeToCurveWrapCode(mode));
}

Gradient* AsGradient(void* pointer)
{
    return static_cast<Gradient*>(pointer);
}

void* Gradient_Internal_Create()
{
    return CreateWrappedValue<Gradient, kMemDefault>();
}

void Gradient_Internal_Destroy(void* gradient)
{
    ReleaseWrappedValue<Gradient, kMemDefault>(gradient);
}

// One call serves both key lists: a nonzero `alpha` counts the alpha keys, zero the color keys.
// The two counts are independent, so an index has to be checked against its own list.
int32_t Gradient_Internal_GetKeyCount(void* gradient, int32_t alpha)
{
    if (gradient == nullptr)
        return 0;
    return alpha != 0 ? AsGradient(gradient)->GetNumAlphaKeys() : AsGradient(gradient)->GetNumColorKeys();
}

// Like the curve getter, this fills the output in every case. A null gradient or a bad index gives
// a transparent black key at time 0.
void Gradient_Internal_GetColorKey(void* gradient, int32_t index, Gradient::ColorKey* key)
{
    if (gradient != nullptr && index >= 0 && index < AsGradient(gradient)->GetNumColorKeys())
        *key = AsGradient(gradient)->GetColorKey(index);
    else
        *key = Gradient::ColorKey{ColorRGBAf(0, 0, 0, 0), 0.0f};
}

void Gradient_Internal_GetAlphaKey(void* gradient, int32_t index, Gradient::AlphaKey* key)
{
    if (gradient != nullptr && index >= 0 && index < AsGradient(gradient)->GetNumAlphaKeys())
        *key = AsGradient(gradient)->GetAlphaKey(index);
    else
        *key = Gradient::AlphaKey{0.0f, 0.0f};
}

// The managed key structs have the native keys' layout.
template <class Key>
const Key* KeysOf(MonoArray* keys, int& count)
{
    // A null array and an empty one both give count 0 and a null pointer, so the address of
    // element 0 is never taken where there is none. The result points into the managed array
    // itself, so callers use it at once and do not keep it.
    count = keys != nullptr ? int(mono_array_length(keys)) : 0;
    return count != 0 ? reinterpret_cast<const Key*>(mono_array_addr_with_size(keys, sizeof(Key), 0))
                      : nullptr;
}

// Replaces the color keys in one call. A null or empty array still reaches the gradient, as a null
// pointer with count 0; only a null gradient skips the call.
void Gradient_Internal_SetColorKeys(void* gradient, MonoArray* keys)
{
    int count = 0;
    const Gradient::ColorKey* first = KeysOf<Gradient::ColorKey>(keys, count);
    if (gradient != nullptr)
        AsGradient(gradient)->SetColorKeys(first, count);
}

void Gradient_Internal_SetAlphaKeys(void* gradient, MonoArray* keys)
{
    int count = 0;
    const Gradient::AlphaKey* first = KeysOf<Gradient::AlphaKey>(keys, count);
    if (gradient != nullptr)
        AsGradient(gradient)->SetAlphaKeys(first, count);
}

int32_t Gradient_Internal_GetMode(void* gradient)
{
    return gradient != nullptr ? AsGradient(gradient)->GetMode() : 0;
}

void Gradient_Internal_SetMode(void* gradient, int32_t mode)
{
    if (gradient != nullptr)
        AsGradient(gradient)->SetMode(mode);
}

// Maps an edge number to its field: 0 left, 1 right, 2 top, 3 bottom. Null stands for both a null
// object and an unknown edge, so the getter then returns 0 and the setter does nothing.
int32_t* Edge(void* offset, int32_t edge)
{
    RectOffset* self = static_cast<RectOffset*>(offset);
    if (self == nullptr)
        return nullptr;
    switch (edge)
    {
    case 0:
        return &self->m_Left;
    case 1:
        return &self->m_Right;
    case 2:
        return &self->m_Top;
    case 3:
        return &self->m_Bottom;
    default:
        return nullptr;
    }
}

void* RectOffset_Internal_Create()
{
    return CreateWrappedValue<RectOffset, kMemDefault>();
}

void RectOffset_Internal_Destroy(void* offset)
{
    ReleaseWrappedValue<RectOffset, kMemDefault>(offset);
}

int32_t RectOffset_Internal_Get(void* offset, int32_t edge)
{
    const int32_t* value = Edge(offset, edge);
    return value != nullptr ? *value : 0;
}

void RectOffset_Internal_Set(void* offset, int32_t edge, int32_t value)
{
    if (int32_t* target = Edge(offset, edge))
        *target = value;
}
} // namespace

// Names and functions are paired by position, 22 of each, and both tables end with null. A new
// binding must be added at the same place in both, or every later name would be bound to the wrong
// function.
void ExportSerializedValueBindings()
{
    static const char* const kNames[] = {
        "ZeltaEngine.AnimationCurve::Internal_Create",
        "ZeltaEngine.AnimationCurve::Internal_Destroy",
        "ZeltaEngine.AnimationCurve::Internal_GetKeyCount",
        "ZeltaEngine.AnimationCurve::Internal_GetKey",
        "ZeltaEngine.AnimationCurve::Internal_SetKey",
        "ZeltaEngine.AnimationCurve::Internal_Resize",
        "ZeltaEngine.AnimationCurve::Internal_Validate",
        "ZeltaEngine.AnimationCurve::Internal_GetWrapMode",
        "ZeltaEngine.AnimationCurve::Internal_SetWrapMode",
        "ZeltaEngine.Gradient::Internal_Create",
        "ZeltaEngine.Gradient::Internal_Destroy",
        "ZeltaEngine.Gradient::Internal_GetKeyCount",
        "ZeltaEngine.Gradient::Internal_GetColorKey",
        "ZeltaEngine.Gradient::Internal_GetAlphaKey",
        "ZeltaEngine.Gradient::Internal_SetColorKeys",
        "ZeltaEngine.Gradient::Internal_SetAlphaKeys",
        "ZeltaEngine.Gradient::Internal_GetMode",
        "ZeltaEngine.Gradient::Internal_SetMode",
        "ZeltaEngine.RectOffset::Internal_Create",
        "ZeltaEngine.RectOffset::Internal_Destroy",
        "ZeltaEngine.RectOffset::Internal_Get",
        "ZeltaEngine.RectOffset::Internal_Set",
        nullptr,
    };
    // The casts to void pointer discard the signatures, so the compiler cannot check them against
    // the managed declarations. A changed parameter list has to be changed on both sides.
    static const void* const kFunctions[] = {
        reinterpret_cast<const void*>(&AnimationCurve_Internal_Create),
        reinterpret_cast<const void*>(&AnimationCurve_Internal_Destroy),
        reinterpret_cast<const void*>(&AnimationCurve_Internal_GetKeyCount),
        reinterpret_cast<const void*>(&AnimationCurve_Internal_GetKey),
        reinterpret_cast<const void*>(&AnimationCurve_Internal_SetKey),
        reinterpret_cast<const void*>(&AnimationCurve_Internal_Resize),
        reinterpret_cast<const void*>(&AnimationCurve_Internal_Validate),
        reinterpret_cast<const void*>(&AnimationCurve_Internal_GetWrapMode),
        reinterpret_cast<const void*>(&AnimationCurve_Internal_SetWrapMode),
        reinterpret_cast<const void*>(&Gradient_Internal_Create),
        reinterpret_cast<const void*>(&Gradient_Internal_Destroy),
        reinterpret_cast<const void*>(&Gradient_Internal_GetKeyCount),
        reinterpret_cast<const void*>(&Gradient_Internal_GetColorKey),
        reinterpret_cast<const void*>(&Gradient_Internal_GetAlphaKey),
        reinterpret_cast<const void*>(&Gradient_Internal_SetColorKeys),
        reinterpret_cast<const void*>(&Gradient_Internal_SetAlphaKeys),
        reinterpret_cast<const void*>(&Gradient_Internal_GetMode),
        reinterpret_cast<const void*>(&Gradient_Internal_SetMode),
        reinterpret_cast<const void*>(&RectOffset_Internal_Create),
        reinterpret_cast<const void*>(&RectOffset_Internal_Destroy),
        reinterpret_cast<const void*>(&RectOffset_Internal_Get),
        reinterpret_cast<const void*>(&RectOffset_Internal_Set),
        nullptr,
    };
    RegisterInternalCallTable(kNames, kFunctions);
}

// Call this only after the runtime has stopped. The accessors do not consult the record, so
// managed code still running would go on using freed pointers.
void ReleaseWrappedValuesAfterRuntimeShutdown()
{
    LiveWrappedValues::Get().ReleaseAll([](void* value, LiveWrappedValues::Deleter deleter)
                                        { deleter(value); });
}

size_t GetLiveWrappedValueCount()
{
    return LiveWrappedValues::Get().Count();
}
