/*
 * Decides which entries a directory listing leaves out, by testing the entry's kind, its hidden
 * state and its name against the caller's flags; a second test tells a recursive walk which
 * directories not to enter.
 */
#include "Runtime/VirtualFileSystem/FileSystemTypes.h"

#include <cstring>

#include "Runtime/Utilities/StringUtilities.h"

namespace
{
bool IsBlacklistedName(const char* name)
{
    const size_t length = std::strlen(name);
    // The length test comes first because an empty name would otherwise index one before its
    // start.
    return name[0] == '.' || StrICmp(name, "cvs") == 0 || (length > 0 && name[length - 1] == '~');
}
} // namespace

bool IsFileEntryFiltered(const char* name, bool isDirectory, bool isHidden, uint32_t flags)
{
    if (isDirectory)
    {
        if ((flags & (isHidden ? kSkipHiddenDirectories : kSkipDirectories)) != 0)
            return true;
    }
    else if ((flags & (isHidden ? kSkipHiddenFiles : kSkipFiles)) != 0)
        return true;

    if ((flags & kSkipBlacklisted) != 0 && IsBlacklistedName(name))
        return true;
    if ((flags & kSkipTemporary) != 0 && !isDirectory && EndsWithCaseInsensitive(name, ".tmp"))
        return true;
    return false;
}

bool IsFileEntrySubtreeFiltered(const char* name, bool isHidden, uint32_t flags)
{
    if (isHidden && (flags & kSkipHiddenDirectories) != 0)
        return true;
    return (flags & kSkipBlacklisted) != 0 && IsBlacklistedName(name);
}
