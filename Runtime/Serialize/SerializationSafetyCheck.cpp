#include "Runtime/Serialize/SerializationSafetyCheck.h"

#include "Runtime/Threads/ThreadSpecificValue.h"
#include "Runtime/Utilities/NeverDestroyed.h"

namespace
{
// Never destroyed: threads may still read their word while the process exits.
ThreadSpecificValue<uint32_t>& SafetyWord()
{
    static NeverDestroyed<ThreadSpecificValue<uint32_t>> s_Word;
    return s_Word.Get();
}
} // namespace

uint32_t GetSerializationSafetyFlags()
{
    return SafetyWord();
}

void SetSerializationSafetyFlags(uint32_t flags)
{
    SafetyWord() = flags;
}
