/*
 * Keeps the host's argument vector by pointer and answers option queries by scanning it on demand.
 * StoreArgv sets the count and the pointer, then derives three cached flags through the same
 * lookup that callers use. The option queries go through FindOption, so the first match wins when
 * an option is repeated.
 */
#include "Runtime/Utilities/Argv.h"

#include "Runtime/Utilities/StringUtilities.h"

namespace
{
// Filled once by the host before the player starts; read-only afterwards.
int gArgc = 0;
const char* const* gArgv = nullptr;
bool gIsBatchmode = false;
bool gIsTestRun = false;
bool gIsAutomated = false;

bool IsOption(const char* argument, std::string_view name)
{
    if (argument[0] != '-')
        return false;
    const std::string_view option(argument + 1);
    // Equal sizes turn the prefix test into a whole-word match: for "batchmode", "-BatchMode"
    // matches, while "-batchmode2" and "--batchmode" do not.
    return option.size() == name.size() && BeginsWithCaseInsensitive(option, name);
}

// The index of the first argument that names the option, or -1.
int FindOption(std::string_view name)
{
    for (int i = 0; i < gArgc; ++i)
    {
        if (IsOption(gArgv[i], name))
            return i;
    }
    return -1;
}
} // namespace

void StoreArgv(int argc, const char* const* argv)
{
    int count = 0;
    if (argv != nullptr)
    {
        // The count comes from the host: never read past a terminating null entry.
        while (count < argc && argv[count] != nullptr)
            ++count;
    }
    gArgc = count;
    gArgv = count > 0 ? argv : nullptr;
    // HasARGV scans gArgc and gArgv, so both must be set before the flags are derived.
    gIsBatchmode = HasARGV("batchmode");
    gIsTestRun = HasARGV("runTests") || HasARGV("runEditorTests");
    gIsAutomated = HasARGV("automated");
}

int GetArgc()
{
    return gArgc;
}

const char* const* GetArgv()
{
    return gArgv;
}

bool HasARGV(std::string_view name)
{
    return FindOption(name) >= 0;
}

ArgvValues GetValuesForARGV(std::string_view name)
{
    ArgvValues values;
    const int option = FindOption(name);
    if (option < 0)
        return values;
    for (int i = option + 1; i < gArgc; ++i)
    {
        const char* argument = gArgv[i];
        // A negative number such as "-5" ends the list as well; "-x a - -y" gives "a" and "-" for
        // "x".
        if (argument[0] == '-' && argument[1] != '\0')
            break;
        values.emplace_back(argument);
    }
    return values;
}

ZeltaStr GetFirstValueForARGV(std::string_view name)
{
    const int option = FindOption(name);
    if (option < 0 || option + 1 >= gArgc)
        return ZeltaStr();
    const char* value = gArgv[option + 1];
    if (value[0] == '-' && value[1] != '\0')
        return ZeltaStr();
    return ZeltaStr(value);
}

bool IsBatchmode()
{
    return gIsBatchmode;
}

void SetIsBatchmode(bool batchmode)
{
    // Changes only the cached flag: HasARGV("batchmode") still reports the stored arguments, and a
    // later StoreArgv overwrites this value.
    gIsBatchmode = batchmode;
}

bool IsTestRun()
{
    return gIsTestRun;
}

bool IsAutomated()
{
    return gIsAutomated;
}

bool IsHumanControllingUs()
{
    return !(gIsBatchmode || gIsAutomated);
}
