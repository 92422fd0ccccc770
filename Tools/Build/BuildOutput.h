#pragma once
// Everything a build produces is held in memory until the whole project has built: a failure at any
// step leaves the output folder as it was. Committing writes a new folder through a temporary one
// renamed into place, or, over an earlier build, rewrites only the files whose bytes changed (each
// through a temporary file renamed over it) and removes the files the earlier build made that this
// one no longer does.
#include <cstdint>
#include <map>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/ZeltaStr.h"

// The list of files a build wrote, kept in the output folder for the next build.
inline constexpr const char* kBuildManifestName = ".zelta-build-files";

class BuildOutput
{
public:
    using FileMap = std::map<ZeltaStr, dynamic_array<uint8_t>, std::less<ZeltaStr>,
                             stl_allocator<std::pair<const ZeltaStr, dynamic_array<uint8_t>>, kMemToolsId>>;

    // `relativePath` uses '/' and stays below the output folder.
    void AddFile(const ZeltaStr& relativePath, dynamic_array<uint8_t>&& bytes);
    void AddFile(const ZeltaStr& relativePath, const void* bytes, size_t size);
    void RemoveFile(const ZeltaStr& relativePath) { m_Files.erase(relativePath); }
    bool HasFile(const ZeltaStr& relativePath) const { return m_Files.count(relativePath) != 0; }
    const FileMap& GetFiles() const { return m_Files; }

    struct CommitCounts
    {
        int written = 0;
        int unchanged = 0;
        int removed = 0;
    };
    // False with `error` set when the folder could not be written.
    bool Commit(const ZeltaStr& outputFolder, CommitCounts& counts, ZeltaStr& error) const;

private:
    FileMap m_Files;
};

// Reads a whole file; false when it cannot be read.
bool ReadWholeFile(const ZeltaStr& path, dynamic_array<uint8_t>& bytes);
