// zelta-inspect extract FILE OUTDIR: writes every file of an archive below OUTDIR.
// The node paths come from the archive and OUTDIR may already hold anything, links included: every
// component below OUTDIR is opened relative to its parent without following links, and each file is
// written under a temporary name and renamed into place once complete, so that a failed node leaves
// nothing behind and nothing outside OUTDIR is ever written.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageHeader.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tools/Common/ToolText.h"
#include "Tools/Inspect/InspectArchive.h"
#include "Tools/Inspect/InspectCommands.h"

namespace
{
constexpr uint64_t kExtractPieceSize = 1024 * 1024;

using ComponentList = std::vector<ZeltaStr, stl_allocator<ZeltaStr, kMemToolsId>>;

void Report(const char* what, const ZeltaStr& path, int error)
{
    std::fprintf(stderr, "zelta-inspect: %s '%s': %s\n", what, EscapeName(path).c_str(),
                 std::strerror(error));
}

// The components of a node path as the file-entry layer opens it ('\' is a separator there too),
// without empty and "." ones. False when it could leave OUTDIR.
bool SplitNodePath(const ZeltaStr& nodePath, ComponentList& components)
{
    if (!ArchiveStorageHeader::IsSafeNodePath(nodePath))
        return false;
    ZeltaStr path(nodePath);
    ConvertSeparatorsToZelta(path);
    components.clear();
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == ZeltaStr::npos)
            end = path.size();
        const ZeltaStr component = path.substr(start, end - start);
        if (component == "..")
            return false;
        if (!component.empty() && component != ".")
            components.push_back(component);
        start = end + 1;
    }
    return !components.empty();
}

// Opens (creating when missing) the folder `count` components deep below `root`; -1 when one of them
// is a link or no folder.
int OpenFolder(int root, const ComponentList& components, size_t count, const ZeltaStr& nodePath)
{
    int current = dup(root);
    for (size_t i = 0; current >= 0 && i < count; ++i)
    {
        if (mkdirat(current, components[i].c_str(), 0777) != 0 && errno != EEXIST)
        {
            Report("cannot create a folder for", nodePath, errno);
            close(current);
            return -1;
        }
        const int next =
            openat(current, components[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0)
            Report("refusing to write through a link or non-folder on the way to", nodePath, errno);
        close(current);
        current = next;
    }
    return current;
}

bool WriteAll(int descriptor, const uint8_t* bytes, size_t size)
{
    while (size > 0)
    {
        const ssize_t written = write(descriptor, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= size_t(written);
    }
    return true;
}

// A new file beside the target, created exclusively (never an existing file or link); -1 on failure.
int CreateTemporary(int folder, const ZeltaStr& name, ZeltaStr& temporaryName)
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        char suffix[32];
        std::snprintf(suffix, sizeof(suffix), ".%d.%d.part", int(getpid()), std::rand() % 1000000);
        temporaryName = "." + name.substr(0, 200) + suffix;
        const int descriptor =
            openat(folder, temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }
    return -1;
}

bool ExtractFile(ArchiveStorageReader& reader, const ArchiveNode& node, int folder, const ZeltaStr& name,
                 uint8_t* piece)
{
    ZeltaStr temporaryName;
    const int out = CreateTemporary(folder, name, temporaryName);
    if (out < 0)
    {
        Report("cannot write", node.path, errno);
        return false;
    }
    bool ok = true;
    for (uint64_t done = 0; ok && done < node.size;)
    {
        const uint64_t want = node.size - done < kExtractPieceSize ? node.size - done : kExtractPieceSize;
        uint64_t got = 0;
        ok = reader.Read(node.offset + done, want, piece, &got) == kArchiveReaderOk && got == want &&
             WriteAll(out, piece, size_t(got));
        done += got;
    }
    ok = close(out) == 0 && ok;
    // renameat replaces whatever the name was (a link too) without following it.
    if (ok && renameat(folder, temporaryName.c_str(), folder, name.c_str()) != 0)
    {
        Report("cannot write", node.path, errno);
        ok = false;
    }
    else if (!ok)
        std::fprintf(stderr, "zelta-inspect: failed to extract '%s'\n", EscapeName(node.path).c_str());
    if (!ok)
        unlinkat(folder, temporaryName.c_str(), 0);
    return ok;
}

bool ExtractNode(ArchiveStorageReader& reader, const ArchiveNode& node, int root, uint8_t* piece)
{
    ComponentList components;
    if (!SplitNodePath(node.path, components))
    {
        std::fprintf(stderr, "zelta-inspect: refusing node path '%s' outside the output folder\n",
                     EscapeName(node.path).c_str());
        return false;
    }
    const bool isFolder = (node.flags & kArchiveNodeDirectory) != 0;
    const int folder =
        OpenFolder(root, components, isFolder ? components.size() : components.size() - 1, node.path);
    if (folder < 0)
        return false;
    const bool ok = isFolder || ExtractFile(reader, node, folder, components.back(), piece);
    close(folder);
    return ok;
}

// Later nodes with the path of an earlier one would silently replace it: they are marked.
std::vector<bool> FindDuplicates(const ArchiveNodeList& nodes)
{
    std::vector<std::pair<ZeltaStr, size_t>> paths;
    paths.reserve(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        paths.emplace_back(nodes[i].path, i);
        ConvertSeparatorsToZelta(paths.back().first);
    }
    std::sort(paths.begin(), paths.end());
    std::vector<bool> duplicate(nodes.size(), false);
    for (size_t i = 1; i < paths.size(); ++i)
    {
        if (paths[i].first == paths[i - 1].first)
            duplicate[paths[i].second] = true;
    }
    return duplicate;
}

int RunExtract(char** arguments)
{
    const char* outDirectory = arguments[1];
    if (outDirectory[0] == '\0')
    {
        std::fprintf(stderr, "zelta-inspect: the output folder is empty (give '.' for the current folder)\n");
        return 2;
    }
    ArchiveStorageReader* reader = OpenInspectedArchive(arguments[0]);
    if (reader == nullptr)
        return 1;
    // OUTDIR itself is the user's choice and may be reached through links; what lies below it is not.
    GetFileSystem().CreatePath(outDirectory);
    const int root = open(outDirectory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0)
    {
        Report("cannot open the output folder", outDirectory, errno);
        reader->Release();
        return 1;
    }
    uint8_t* piece = static_cast<uint8_t*>(ZELTA_MALLOC(kMemTools, kExtractPieceSize));
    int result = 0;
    const ArchiveNodeList& nodes = reader->GetNodes();
    const std::vector<bool> duplicate = FindDuplicates(nodes);
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        if (duplicate[i])
        {
            std::fprintf(stderr, "zelta-inspect: skipping node %zu: its path '%s' is an earlier node's\n", i,
                         EscapeName(nodes[i].path).c_str());
            result = 1;
            continue;
        }
        if (!ExtractNode(*reader, nodes[i], root, piece))
            result = 1;
        else
            std::printf("%s\n", EscapeName(nodes[i].path).c_str());
    }
    ZELTA_FREE(kMemTools, piece);
    close(root);
    reader->Release();
    return result;
}

const InspectCommandRegistration s_Extract({"extract", "FILE OUTDIR",
                                            "writes the files of an archive below OUTDIR (links already in "
                                            "OUTDIR are never followed; failed files leave nothing)",
                                            2, RunExtract});
} // namespace
