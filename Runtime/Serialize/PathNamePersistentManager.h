#pragma once
// The persistent manager whose global file indices are path names: a map from the lower-cased path
// (ASCII A-Z only) to an index and a vector from index to the path as first given. Indices are never
// reused. Stored paths come from files, so they are opened only inside the data folder, through the
// registered remaps, or inside a mounted file system.
#include "Runtime/Serialize/PersistentManager.h"

class PathNamePersistentManager : public PersistentManager
{
public:
    explicit PathNamePersistentManager(const char* dataFolder);

    int32_t InsertPathNameInternal(const char* path, bool create) override;
    int32_t InsertFileIdentifierInternal(const FileIdentifier& identifier, bool create) override;
    ZeltaStr PathIDToPathNameInternal(int32_t fileIndex) override;
    void SetPathRemap(const char* path, const char* absolutePath) override;
    ZeltaStr RemapToAbsolutePath(const char* path) override;

    const ZeltaStr& GetDataFolder() const { return m_DataFolder; }

private:
    using PathMap = std::map<ZeltaStr, int32_t, std::less<ZeltaStr>,
                             stl_allocator<std::pair<const ZeltaStr, int32_t>, kMemPersistentManagerId>>;
    using RemapMap = std::map<ZeltaStr, ZeltaStr, std::less<ZeltaStr>,
                              stl_allocator<std::pair<const ZeltaStr, ZeltaStr>, kMemPersistentManagerId>>;

    ZeltaStr m_DataFolder;
    PathMap m_PathToIndex;
    std::vector<ZeltaStr, stl_allocator<ZeltaStr, kMemPersistentManagerId>> m_IndexToPath;
    RemapMap m_Remaps;
};

// Resolves a stored path against the data folder: a relative path without "." or ".." components
// and not starting with "~", or an absolute path that already lies inside the folder. "" otherwise.
ZeltaStr ResolvePathInsideFolder(const ZeltaStr& folder, const char* path);
