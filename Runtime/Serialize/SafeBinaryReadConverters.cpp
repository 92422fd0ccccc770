// The conversion table of the type-tree reader, keyed by (stored type name, expected type name), and
// the standard conversions between basic types.
#include <map>
#include <type_traits>
#include <utility>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/RTTI.h"
#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Threads/ReadWriteLock.h"
#include "Runtime/Utilities/NeverDestroyed.h"

namespace
{
using ConverterKey = std::pair<ZeltaStr, ZeltaStr>;
using ConverterMap = std::map<
    ConverterKey, SafeBinaryRead::ConversionFunction, std::less<ConverterKey>,
    stl_allocator<std::pair<const ConverterKey, SafeBinaryRead::ConversionFunction>, kMemSerializationId>>;

// Registration happens at start-up and when modules load; lookups come from every loading thread.
struct ConverterTable
{
    // Writers hold this exclusively and lookups share it, so every access to the map below has to
    // happen between a matching lock and unlock.
    ReadWriteLock lock;
    ConverterMap converters;
};

ConverterTable& GetConverterTable()
{
    // Constructed on the first call, with concurrent first callers made to wait by the language,
    // so registration does not depend on the order in which source files are initialised.
    static NeverDestroyed<ConverterTable> s_Table;
    return s_Table.Get();
}

// The stored value at its own width and byte order.
template <class Stored>
Stored ReadStored(SafeBinaryRead& transfer)
{
    Stored value{};
    // Reads at the active position and swaps bytes if the reader needs it. The width read is that
    // of Stored, so it has to agree with the type name the converter is registered under.
    transfer.TransferBasicData(value);
    return value;
}

// Reads the number as it was stored, then casts it to the field's type. `data` has lost its type,
// so only the pair of names used at registration guarantees that it points to a Target. Narrowing
// to an unsigned type wraps: a stored int of 300 read into a uint8_t gives 300 - 256 = 44. Read
// into a bool it gives true, as does anything but zero.
template <class Stored, class Target>
bool ConvertNumber(void* data, SafeBinaryRead& transfer)
{
    const Stored value = ReadStored<Stored>(transfer);
    if constexpr (std::is_same_v<Target, bool>)
        *static_cast<bool*>(data) = value != 0;
    else
        *static_cast<Target*>(data) = static_cast<Target>(value);
    return true;
}

// A persistent class ID: -1 is no type, an unknown ID gets the stub type for it.
template <class Stored>
bool ConvertClassID(void* data, SafeBinaryRead& transfer)
{
    // Sign extension and wrapping make the no-type marker the same at several widths: an int16_t
    // of -1 widens to -1, and a uint32_t of 4294967295 also becomes -1.
    const int32_t id = static_cast<int32_t>(ReadStored<Stored>(transfer));
    const RTTI* type = nullptr;
    // For -1 the lookup is skipped but null is still written below, so the field does not keep its
    // earlier value.
    if (id != -1)
    {
        type = RTTI::FindTypeByPersistentTypeID(id);
        if (type == nullptr)
            type = RTTI::GetDeserializationStubForPersistentTypeID(id);
    }
    *static_cast<const RTTI**>(data) = type;
    return true;
}

// Declared without a general definition, so using an integer type that has no name below fails to
// compile.
template <class T>
struct IntegerName;
#define ZELTA_INTEGER_NAME(Type, Name)                                                                       \
    template <>                                                                                              \
    struct IntegerName<Type>                                                                                 \
    {                                                                                                        \
        static constexpr const char* kName = Name;                                                           \
    };
ZELTA_INTEGER_NAME(uint64_t, "UInt64")
ZELTA_INTEGER_NAME(int64_t, "SInt64")
ZELTA_INTEGER_NAME(int32_t, "int")
ZELTA_INTEGER_NAME(uint32_t, "unsigned int")
ZELTA_INTEGER_NAME(uint16_t, "UInt16")
ZELTA_INTEGER_NAME(int16_t, "SInt16")
ZELTA_INTEGER_NAME(uint8_t, "UInt8")
ZELTA_INTEGER_NAME(int8_t, "SInt8")
ZELTA_INTEGER_NAME(bool, "bool")
#undef ZELTA_INTEGER_NAME

template <class Stored, class... Targets>
void RegisterFrom()
{
    (
        []
        {
            // A pair of equal types is dropped at compile time. For int32_t, that leaves eight of
            // the nine targets, all but "int" itself. The lambda is there because a fold
            // expression can repeat an expression but not an `if` statement.
            if constexpr (!std::is_same_v<Stored, Targets>)
                SafeBinaryRead::RegisterConverter(IntegerName<Stored>::kName, IntegerName<Targets>::kName,
                                                  &ConvertNumber<Stored, Targets>);
        }(),
        ...);
}

// Runs RegisterFrom once for each stored type against the same nine targets. The eight sources
// passed by InitializeStdConverters give 8 * 8 = 64 entries.
template <class... Stored>
void RegisterIntegerConversions()
{
    // SInt64 is not a source: nothing narrower was ever stored under that name.
    (RegisterFrom<Stored, uint64_t, int64_t, int32_t, uint32_t, uint16_t, int16_t, uint8_t, int8_t, bool>(),
     ...);
}
} // namespace

void SafeBinaryRead::RegisterConverter(const char* storedType, const char* expectedType,
                                       ConversionFunction function)
{
    if (storedType == nullptr || expectedType == nullptr)
        return;
    ConverterTable& table = GetConverterTable();
    table.lock.WriteLock();
    // Assigning through the index replaces an existing entry, so the last registration of a pair
    // wins.
    table.converters[ConverterKey(storedType, expectedType)] = function;
    table.lock.WriteUnlock();
}

// Looks up exactly this pair in this direction: nothing is chained through a third type. Null
// means no conversion is known, and TransferWithTypeString then leaves the field as it was.
SafeBinaryRead::ConversionFunction SafeBinaryRead::FindConverter(const char* storedType,
                                                                 const char* expectedType)
{
    if (storedType == nullptr || expectedType == nullptr)
        return nullptr;
    ConverterTable& table = GetConverterTable();
    table.lock.ReadLock();
    ConversionFunction function = nullptr;
    // An empty table is answered without building the two strings of a key.
    if (!table.converters.empty())
    {
        const auto it = table.converters.find(ConverterKey(storedType, expectedType));
        if (it != table.converters.end())
            function = it->second;
    }
    // The pointer has been copied out, so the converter runs after the lock is released and may
    // look up further converters itself.
    table.lock.ReadUnlock();
    return function;
}

void SafeBinaryRead::CleanupConverterTable()
{
    ConverterTable& table = GetConverterTable();
    table.lock.WriteLock();
    table.converters.clear();
    table.lock.WriteUnlock();
}

// Has to run before data that needs these conversions is read, since until then FindConverter
// returns null for them.
void InitializeStdConverters()
{
    SafeBinaryRead::RegisterConverter("float", "double", &ConvertNumber<float, double>);
    SafeBinaryRead::RegisterConverter("double", "float", &ConvertNumber<double, float>);
    // Large integers are rounded: 16777217 becomes 16777216, because a float holds 24 significant
    // bits.
    SafeBinaryRead::RegisterConverter("int", "float", &ConvertNumber<int32_t, float>);
    RegisterIntegerConversions<uint64_t, int32_t, uint32_t, uint16_t, int16_t, uint8_t, int8_t, bool>();
    SafeBinaryRead::RegisterConverter("SInt16", "Type*", &ConvertClassID<int16_t>);
    SafeBinaryRead::RegisterConverter("UInt16", "Type*", &ConvertClassID<uint16_t>);
    SafeBinaryRead::RegisterConverter("int", "Type*", &ConvertClassID<int32_t>);
    SafeBinaryRead::RegisterConverter("unsigned int", "Type*", &ConvertClassID<uint32_t>);
}

// Empties the whole table, including converters registered from elsewhere, not just those added by
// InitializeStdConverters.
void CleanupStdConverters()
{
    SafeBinaryRead::CleanupConverterTable();
}
