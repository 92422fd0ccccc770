/*
 * Writes a batch of local positions in two passes: slots that SetLocalTQuiet accepts are written
 * straight into their stores, and the rest are set through their Transform once the first pass is
 * over.
 */
#include "Runtime/Graphics/TransformBatchedSetters.h"

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Graphics/TransformHierarchy.h"
#include "Runtime/Graphics/TransformLocalValues.h"
#include "Runtime/Graphics/TransformMathConversion.h"

using namespace TransformInternal;

namespace
{
// Keeps an identifier instead of a handle, because a handler run by an earlier deferred setter can
// make handles stale; index finds the position again in the caller's array.
struct Deferred
{
    int32_t instanceID;
    size_t index;
};
} // namespace

void SetLocalPositions(const TransformAccess* transforms, const Vector3f* positions, size_t count)
{
    dynamic_array<Deferred> deferred(kMemTempAlloc);
    for (size_t k = 0; k < count; ++k)
    {
        // Roots live in stores of their own: asking for the stores a few handles ahead hides the
        // memory latency of reaching each.
        if (k + kPrefetchDistance < count && transforms[k + kPrefetchDistance].hierarchy != nullptr)
            PrefetchStore(*transforms[k + kPrefetchDistance].hierarchy,
                          transforms[k + kPrefetchDistance].index);
        const TransformAccess access = transforms[k];
        if (access.hierarchy == nullptr)
            continue;
        if (SetLocalTQuiet(access, math::ToFloat4(positions[k])) == kNotQuiet)
            deferred.push_back(
                Deferred{access.hierarchy->transformPointers[access.index]->GetInstanceID(), k});
    }
    for (const Deferred& d : deferred)
    {
        // A transform destroyed by an earlier iteration's handlers no longer resolves and is
        // skipped.
        if (Object* object = Object::IDToPointer(d.instanceID))
            static_cast<Transform*>(object)->SetLocalPosition(positions[d.index]);
    }
}
