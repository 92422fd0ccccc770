// Text that comes from files, the command line and the network: identifiers, numbers and paths.
// Checks that nothing crashes and that the round trips hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Runtime/Logging/CommandLineSetup.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/NumberConversion.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringUtilities.h"
#include "Runtime/Utilities/ZeltaGUID.h"

namespace
{
// Aborts instead of using assert, so the check also works in builds that define NDEBUG and the
// fuzzer keeps the failing input.
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void FuzzGUID(std::string_view text)
{
    const ZeltaGUID guid = StringToGUID(text);
    // A text accepted as a GUID must be the whole of its printed form; only upper-case digits may
    // differ, as printing gives lower case.
    if (guid.IsValid())
        Check(GUIDToString(guid) == ToLower(text));
    // Holds for rejected text too: the invalid GUID must also print and parse back to itself.
    Check(StringToGUID(GUIDToString(guid)) == guid);
}

void FuzzNumbers(std::string_view text)
{
    // Any text gives some value, even one that is no number. The last check below stops at nine
    // digits, because 999999999 still fits an int.
    const int value = StringToInt(text);
    Check(StringToInt(IntToString(value)) == value);
    const uint64_t big = StringToUInt64(text);
    Check(StringToUInt64(UnsignedInt64ToString(big)) == big);
    StringToUInt32(text);
    StringToInt64(text);
    // A plain decimal text without leading zeros that fits reads back as itself.
    if (IsStringNumber(text) && text.size() < 10 && text[0] != '+' && text[0] != '-' && text[0] != '0')
        Check(IntToString(value) == ZeltaStr(text));
}

void FuzzPaths(std::string_view path)
{
    const ZeltaStr parent = DeleteLastPathNameComponent(path);
    // A parent of "/" is let through without being a prefix, but the length check still binds it:
    // an empty path must give an empty parent.
    Check(parent == "/" || BeginsWith(path, parent));
    Check(parent.size() <= path.size());
    Check(EndsWith(path, GetLastPathNameComponent(path)));
    Check(EndsWith(path, DeleteFirstPathNameComponent(path)));
    const ZeltaStr extension = GetPathNameExtension(path);
    Check(EndsWith(path, extension));
    Check(BeginsWith(path, DeletePathNameExtension(path)));
    // Standardizing may shorten the path by one character at most.
    Check(StandardizePathName(path).size() + 1 >= path.size());
    IsPathNameVisible(path);
    HasParentPathNameComponent(path);
    const size_t half = path.size() / 2;
    // The cut falls anywhere, so a separator may end the first half, start the second or be
    // missing. Nine characters split into 4 and 5 and must join to 8, 9 or 10.
    const ZeltaStr joined = AppendPathName(path.substr(0, half), path.substr(half));
    Check(joined.size() + 1 >= path.size() && joined.size() <= path.size() + 1);
    SkipPathPrefix(path, "/data", 5, true);
    SkipPathPrefix(path, path.data(), half, false);
    ZeltaStr converted(path.data(), path.size());
    ConvertSeparatorsToZelta(converted);
    Check(converted.find('\\') == ZeltaStr::npos);
}
// The input split at NUL bytes is a command line.
void FuzzArgv(std::string_view text)
{
    // The copy supplies the final NUL that the input lacks, and the argument pointers point into
    // it.
    const std::string copy(text);
    std::vector<const char*> arguments;
    // The bytes "a", NUL, NUL, "b" give three arguments: "a", an empty one and "b". A NUL at the
    // very end adds none.
    for (size_t start = 0; start < copy.size();)
    {
        arguments.push_back(copy.c_str() + start);
        start += std::char_traits<char>::length(copy.c_str() + start) + 1;
    }
    SetupArgv(static_cast<int>(arguments.size()), arguments.data());
    if (!arguments.empty() && arguments[0][0] == '-')
    {
        const std::string_view name(arguments[0] + 1);
        Check(HasARGV(name));
        const ArgvValues values = GetValuesForARGV(name);
        Check(GetFirstValueForARGV(name) == (values.empty() ? ZeltaStr() : values[0]));
        // The switch itself is an argument but not a value, so there must be fewer values than
        // arguments.
        Check(values.size() < arguments.size());
    }
    SetupArgv(0, nullptr);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    FuzzGUID(text);
    FuzzNumbers(text);
    FuzzPaths(text);
    FuzzArgv(text);
    return 0;
}
