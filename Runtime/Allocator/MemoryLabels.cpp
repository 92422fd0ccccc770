/*
 * Looks up label names in a table generated from the label list; the lookup is by position, so the
 * list must run in identifier order from 0.
 */
#include "Runtime/Allocator/MemoryLabels.h"

namespace
{
const char* const kLabelNames[] = {
#define DO_LABEL(name, identifier) #name,
#include "Runtime/Allocator/MemoryLabelList.h"
#undef DO_LABEL
};
static_assert(sizeof(kLabelNames) / sizeof(kLabelNames[0]) == kMemLabelCount, "one name per label");
} // namespace

const char* GetMemcatName(MemLabelIdentifier identifier)
{
    if (identifier < 0 || identifier >= kMemLabelCount)
        return "Custom";
    return kLabelNames[identifier];
}
