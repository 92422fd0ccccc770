// zelta-inspect serialized FILE: header, types with their trees, the object table, script references
// and external files of a serialized file.
// zelta-inspect serialized FILE --object ID --json: one object's fields read through its stored tree.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/RTTI.h"
#include "Runtime/Registration/RegisterAllClasses.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileMemorySource.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/ZeltaGUID.h"
#include "Runtime/VirtualFileSystem/File.h"
#include "Tools/Inspect/InspectCommands.h"
#include "Tools/Inspect/InspectSerializedJson.h"

namespace
{
// The whole file is read into memory: the tool looks at one file at a time.
SerializedFile* OpenSerialized(const char* path)
{
    File in;
    if (!in.Open(path, kReadPermission, kFileBehaviourRegularFilesOnly))
    {
        std::fprintf(stderr, "zelta-inspect: cannot open '%s'\n", path);
        return nullptr;
    }
    const uint64_t length = in.GetFileLength();
    dynamic_array<uint8_t> bytes(kMemTools);
    bytes.resize_uninitialized(size_t(length));
    if (in.Read(uint64_t(0), bytes.data(), length) != length)
    {
        std::fprintf(stderr, "zelta-inspect: cannot read '%s'\n", path);
        return nullptr;
    }
    in.Close();
    RegisterAllClasses();
    SerializedFile* file = ZELTA_NEW(SerializedFile, kMemSerializedFile)();
    auto* source =
        ZELTA_NEW(SerializedFileMemorySource, kMemSerializedFile)(bytes.data(), bytes.size(), path);
    const SerializedFileReadResult result =
        file->InitializeRead(source, ResourceImageGroup(), kNoTransferInstructionFlags);
    if (result != kSerializedFileReadOk)
    {
        std::fprintf(stderr, "zelta-inspect: '%s' is not a readable serialized file (%s)\n", path,
                     result == kSerializedFileReadTooNew ? "its format is newer than this tool reads"
                                                         : "see the messages above");
        file->Release();
        return nullptr;
    }
    return file;
}

const char* ClassName(const SerializedFile::Type& type)
{
    return type.type != nullptr ? type.type->className : "unknown";
}

void PrintHash(const char* label, const SerializedHash128& hash)
{
    std::printf(" %s %08x%08x%08x%08x", label, hash.words[0], hash.words[1], hash.words[2], hash.words[3]);
}

void PrintSummary(const SerializedFile& file)
{
    std::printf("format: %d\nendianness: %s\ntype trees: %s\nengine version: %s\ntarget platform: %" PRId32
                "\n",
                file.GetVersion(), file.IsBigEndian() ? "big" : "little", file.HasTypeTrees() ? "yes" : "no",
                file.GetEngineVersion().c_str(), file.GetTargetPlatform());
    std::printf("file size: %zu\nmetadata size: %zu\ndata offset: %zu\n", file.GetFileSize(),
                file.GetMetadataSize(), file.GetDataOffset());
    std::printf("types: %zu\n", file.GetTypes().size());
    for (size_t i = 0; i < file.GetTypes().size(); ++i)
    {
        const SerializedFile::Type& type = file.GetTypes()[i];
        std::printf("  type %zu: class %" PRId32 " (%s), stripped %s, script index %d", i,
                    type.persistentTypeID, ClassName(type), type.isStripped ? "yes" : "no",
                    type.scriptTypeIndex);
        if (file.GetVersion() >= 13)
        {
            PrintHash("hash", type.oldTypeHash);
            if (type.persistentTypeID == 114 || type.persistentTypeID == -1)
                PrintHash("script", type.scriptID);
        }
        std::printf("\n");
        if (type.typeTree != nullptr)
            std::fputs(type.typeTree->DumpToString().c_str(), stdout);
    }
    std::printf("objects: %zu\n", file.GetObjects().size());
    for (const SerializedFile::ObjectEntry& object : file.GetObjects())
        std::printf("  path %" PRId64 ": type %u (%s), start %zu, size %u\n", object.pathID,
                    object.info.typeIndex, ClassName(file.GetTypes()[object.info.typeIndex]),
                    object.info.byteStart, object.info.byteSize);
    std::printf("script types: %zu\n", file.GetScriptTypes().size());
    for (size_t i = 0; i < file.GetScriptTypes().size(); ++i)
        std::printf("  script %zu: file %" PRId32 ", identifier %" PRId64 "\n", i,
                    file.GetScriptTypes()[i].localSerializedFileIndex,
                    file.GetScriptTypes()[i].localIdentifierInFile);
    std::printf("externals: %zu\n", file.GetExternals().size());
    for (size_t i = 0; i < file.GetExternals().size(); ++i)
    {
        const FileIdentifier& external = file.GetExternals()[i];
        std::printf("  external %zu: %s, type %" PRId32 ", guid %s\n", i + 1, external.pathName.c_str(),
                    external.type, GUIDToString(external.guid).c_str());
    }
}

int PrintObject(SerializedFile& file, int64_t pathID)
{
    if (!file.IsAvailable(pathID))
    {
        std::fprintf(stderr, "zelta-inspect: no object %" PRId64 " in '%s'\n", pathID, file.GetPathName());
        return 1;
    }
    const TypeTree* tree = file.GetTypeTree(pathID);
    if (tree == nullptr)
    {
        std::fprintf(stderr,
                     "zelta-inspect: '%s' carries no type trees, so its objects cannot be read by name\n",
                     file.GetPathName());
        return 1;
    }
    dynamic_array<uint8_t> bytes(kMemTools);
    if (!file.ReadObjectBytes(pathID, bytes))
    {
        std::fprintf(stderr, "zelta-inspect: cannot read object %" PRId64 "\n", pathID);
        return 1;
    }
    // Printed to memory first, so that a damaged object prints nothing but the error.
    char* text = nullptr;
    size_t length = 0;
    std::FILE* buffer = open_memstream(&text, &length);
    ZeltaStr error;
    const bool ok =
        PrintObjectJson(buffer, *tree, bytes.data(), bytes.size(),
                        file.GetReadOffset() + file.GetByteStart(pathID), file.IsBigEndian(), error);
    std::fclose(buffer);
    if (ok)
        std::fwrite(text, 1, length, stdout);
    else
        std::fprintf(stderr, "zelta-inspect: object %" PRId64 " does not match its type tree: %s\n", pathID,
                     error.c_str());
    std::free(text);
    return ok ? 0 : 1;
}

int RunSerialized(char** arguments)
{
    const char* path = arguments[0];
    int64_t objectID = 0;
    bool wantObject = false;
    for (char** argument = arguments + 1; *argument != nullptr; ++argument)
    {
        if (std::strcmp(*argument, "--json") == 0)
            continue;
        if (std::strcmp(*argument, "--object") == 0 && argument[1] != nullptr)
        {
            char* end = nullptr;
            errno = 0;
            objectID = std::strtoll(argument[1], &end, 10);
            if (errno != 0 || end == argument[1] || *end != '\0')
            {
                std::fprintf(stderr, "zelta-inspect: '%s' is not an object ID\n", argument[1]);
                return 2;
            }
            wantObject = true;
            ++argument;
            continue;
        }
        std::fprintf(stderr, "usage: zelta-inspect serialized FILE [--object ID --json]\n");
        return 2;
    }
    SerializedFile* file = OpenSerialized(path);
    if (file == nullptr)
        return 1;
    int result = 0;
    if (wantObject)
        result = PrintObject(*file, objectID);
    else
        PrintSummary(*file);
    file->Release();
    return result;
}

const InspectCommandRegistration s_Serialized({"serialized", "FILE [--object ID --json]",
                                               "header, types, objects and references of a serialized file; "
                                               "or one object's fields as JSON",
                                               -1, RunSerialized});
} // namespace
