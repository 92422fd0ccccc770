/*
 * Lets object references be converted between instance identifiers and file-local pairs without
 * depending on the manager that does the work. Both conversions settle the null reference
 * themselves, then forward to the installed converter. The pointer is only borrowed, so whoever
 * installs it must remove it before destroying it.
 */
#include "Runtime/Serialize/PersistentIDConversion.h"

#include <atomic>

#include "Runtime/Logging/LogAssert.h"

namespace
{
std::atomic<PersistentIDConverter*> s_Converter{nullptr};
std::atomic<bool> s_ReportedMissing{false};

PersistentIDConverter* GetConverterOrReport()
{
    PersistentIDConverter* converter = s_Converter.load(std::memory_order_acquire);
    // The exchange lets just one thread log, however many fail at once.
    if (converter == nullptr && !s_ReportedMissing.exchange(true))
        ErrorString("Persistent identifiers cannot be converted: no persistent manager is running");
    return converter;
}
} // namespace

void SetPersistentIDConverter(PersistentIDConverter* converter)
{
    // Release pairs with the acquire loads, so a thread that sees the pointer also sees the
    // finished object behind it.
    s_Converter.store(converter, std::memory_order_release);
    // Rearms the report, so conversions attempted after a removal are logged once more.
    s_ReportedMissing.store(false);
}

PersistentIDConverter* GetPersistentIDConverter()
{
    return s_Converter.load(std::memory_order_acquire);
}

int32_t LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& local)
{
    if (local.localSerializedFileIndex == 0 && local.localIdentifierInFile == 0)
        return 0;
    PersistentIDConverter* converter = GetConverterOrReport();
    return converter != nullptr ? converter->LocalSerializedObjectIdentifierToInstanceID(local) : 0;
}

LocalSerializedObjectIdentifier InstanceIDToLocalSerializedObjectIdentifier(int32_t instanceID)
{
    if (instanceID == 0)
        return LocalSerializedObjectIdentifier();
    PersistentIDConverter* converter = GetConverterOrReport();
    return converter != nullptr ? converter->InstanceIDToLocalSerializedObjectIdentifier(instanceID)
                                : LocalSerializedObjectIdentifier();
}
