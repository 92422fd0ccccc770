/*
 * Builds the product's data folder path under the storage path the host sets, and creates the
 * folders on request. The storage path lives in one static string, so SetAppStoragePath has to run
 * first; until then the data path is empty and no folder is made.
 */
#include "Runtime/Misc/PersistentDataPath.h"

#include <errno.h>
#include <sys/stat.h>

#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
// The longest name most file systems take for one component.
constexpr size_t kMaximumComponentLength = 255;

ZeltaStr& AppStoragePath()
{
    static ZeltaStr s_Path;
    return s_Path;
}

bool MakeFolders(const ZeltaStr& path)
{
    // Starting at 1 skips a leading slash, which would give an empty prefix. For "/a/b" the loop
    // handles "/a", then finds no further slash, handles the whole path and returns.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1))
    {
        const ZeltaStr prefix = slash == ZeltaStr::npos ? path : path.substr(0, slash);
        struct stat info;
        if (stat(prefix.c_str(), &info) != 0)
        {
            // EEXIST is accepted because another thread or process may create the folder between
            // stat and mkdir.
            if (mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST)
                return false;
        }
        else if (!S_ISDIR(info.st_mode))
        {
            return false;
        }
        if (slash == ZeltaStr::npos)
            return true;
    }
}
} // namespace

void SetAppStoragePath(std::string_view path)
{
    // A new string rather than an assignment: clearing the path at shut-down frees its memory.
    ZeltaStr(path.data(), path.size()).swap(AppStoragePath());
}

const ZeltaStr& GetAppStoragePath()
{
    return AppStoragePath();
}

ZeltaStr MakeSafePathComponent(std::string_view name)
{
    ZeltaStr out;
    for (char c : name)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (out.size() >= kMaximumComponentLength)
            break;
        out += (byte < 0x20 || byte == 0x7F || c == '/' || c == '\\') ? '_' : c;
    }
    // These two names have a meaning of their own to the file system; ".." becomes "__", while
    // "..." stays as it is.
    if (out == "." || out == "..")
        out.assign(out.size(), '_');
    return out;
}

ZeltaStr GetPersistentDataPath()
{
    const ZeltaStr& storage = GetAppStoragePath();
    if (storage.empty())
        return ZeltaStr();
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    const ZeltaStr product =
        settings != nullptr ? MakeSafePathComponent(settings->GetProductName()) : ZeltaStr();
    return AppendPathName(AppendPathName(storage, "_persist"), product);
}

ZeltaStr GetAppSpecificPersistentDataPath()
{
    const ZeltaStr path = GetPersistentDataPath();
    if (path.empty() || !MakeFolders(path))
        return ZeltaStr();
    return path;
}
