// "pack": true puts the data folder's serialized files and their resource images into one archive,
// "data.zelta3d", in LZ4 chunks, through the engine's archive creator; the player mounts it above the
// folder. The managed assemblies stay loose: the script runtime opens them from the folder.
#include <unistd.h>

#include <filesystem>

#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageCreator.h"
#include "Tools/Build/BuildContext.h"
#include "Tools/Build/BuildSteps.h"

namespace fs = std::filesystem;

// Works on what context.output holds at the time, so it has to run after the serialized files were
// added and before the output is committed. A missing "pack" or false leaves the output alone.
bool BuildPackedData(BuildContext& context)
{
    if (!context.project.HasMember("pack"))
        return true;
    if (!context.project["pack"].IsBool())
        return context.Fail("\"pack\"", "must be true or false");
    if (!context.project["pack"].GetBool())
        return true;
    context.Progress("packing the data folder into data.zelta3d");
    const ZeltaStr prefix = kDataFolderInApp;
    BuildVector<ZeltaStr> packed;
    for (const auto& [name, bytes] : context.output.GetFiles())
    {
        // Takes files lying directly in the data folder: "resources/Data/level0" is packed, while
        // a name with another '/' after the prefix stays loose.
        if (name.compare(0, prefix.size(), prefix) == 0 && name.find('/', prefix.size()) == ZeltaStr::npos)
            packed.push_back(name);
    }
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/zelta-build-pack-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return context.Fail("\"pack\"", "cannot make a temporary folder");
    const ZeltaStr archivePath = ZeltaStr(pattern) + "/data.zelta3d";
    bool ok = true;
    {
        // The inner block destroys the creator before the archive is read back.
        ArchiveStorageCreator creator(archivePath.c_str());
        ok = creator.BeginBlock(kCompressionLz4, 0);
        for (const ZeltaStr& name : packed)
        {
            const dynamic_array<uint8_t>& bytes = context.output.GetFiles().at(name);
            ArchiveNode node;
            // Offsets count uncompressed bytes. A 40-byte file appended after 100 bytes gets
            // offset 100 and, from the difference after the append, size 40.
            node.offset = creator.GetUncompressedSize();
            node.path = name.substr(prefix.size());
            ok = ok && creator.AppendData(bytes.data(), bytes.size());
            node.size = creator.GetUncompressedSize() - node.offset;
            // The length test keeps both comparisons in range: with at least 5 characters, size()
            // - 4 and size() - 5 cannot wrap around.
            const bool image =
                node.path.size() > 4 && (node.path.compare(node.path.size() - 4, 4, ".res") == 0 ||
                                         node.path.compare(node.path.size() - 5, 5, ".resS") == 0 ||
                                         node.path.compare(node.path.size() - 5, 5, ".resG") == 0);
            node.flags = image ? 0u : uint32_t(kArchiveNodeSerializedFile);
            creator.AddNode(node);
        }
        uint64_t size = 0;
        ok = ok && creator.Finalize(&size);
    }
    dynamic_array<uint8_t> archive(kMemTools);
    ok = ok && ReadWholeFile(archivePath, archive);
    std::error_code code;
    // The temporary folder goes away before `ok` is tested, so that failures clean up too.
    fs::remove_all(pattern, code);
    if (!ok)
        return context.Fail("\"pack\"", "the archive could not be written");
    // The loose copies are dropped only once the archive is in memory; a failure above leaves them
    // in the output.
    for (const ZeltaStr& name : packed)
        context.output.RemoveFile(name);
    context.output.AddFile(prefix + "data.zelta3d", std::move(archive));
    return true;
}
