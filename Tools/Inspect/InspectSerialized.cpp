// zelta-inspect serialized FILE: header, types with their trees, the object table, script references
// and external files of a serialized file.
// zelta-inspect serialized FILE --object ID --json: one object's fields read through its stored tree.
// --offset BYTES reads a serialized file embedded at that offset of FILE.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/RTTI.h"
#include "Runtime/Registration/RegisterAllClasses.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/ZeltaGUID.h"
#include "Tools/Common/ToolText.h"
#include "Tools/Inspect/InspectCommands.h"
#include "Tools/Inspect/InspectSerializedJson.h"

namespace
{
// Only the header and what it says are read (through a block cache), so a huge or damaged file costs
// no more than its metadata.
constexpr size_t kReadCacheSize = 256 * 1024;

// RunSerialized fills this from the command line and passes it unchanged to OpenSerialized and
// PrintObject. wantObject exists because every int64 value, 0 and negatives included, can be an
// object ID, so no value of objectID is left to mean "not given".
struct SerializedOptions
{
    const char* path = nullptr;
    uint64_t offset = 0;
    bool wantObject = false;
    int64_t objectID = 0;
    uint64_t maxJson = 0; // 0: the default for the object's size
};

// The whole text must be a number: empty text, trailing characters and overflow fail. Base 0 lets
// the prefix choose the notation, so "4096" and "0x1000" both give 4096, while "010" is octal and
// gives 8. A first character '-' is refused because strtoull would negate the number and wrap it
// to a huge one. The output is written even when the result is false, so callers must not use it
// then.
bool ParseUnsigned(const char* text, uint64_t& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtoull(text, &end, 0);
    return errno == 0 && end != text && *end == '\0' && text[0] != '-';
}

// Returns a file the caller must Release, or null after the reason has gone to stderr, so callers
// need no message of their own. The cheap checks on the path and the offset come before the
// classes are registered and the file object exists.
SerializedFile* OpenSerialized(const SerializedOptions& options)
{
    struct stat info;
    // Kept apart from the file type test because errno means something only when stat itself
    // failed; a folder or device gets its own wording.
    const bool found = stat(options.path, &info) == 0;
    if (!found || !S_ISREG(info.st_mode))
    {
        std::fprintf(stderr, "zelta-inspect: cannot open '%s' (%s)\n", EscapeName(options.path).c_str(),
                     found ? "not a regular file" : std::strerror(errno));
        return nullptr;
    }
    // The test is >=, since at an offset equal to the size no byte is left to read. An empty file
    // is therefore turned away here even with the default offset 0.
    if (options.offset >= uint64_t(info.st_size))
    {
        std::fprintf(stderr,
                     "zelta-inspect: --offset %" PRIu64 " lies beyond the end of '%s' (%" PRIu64 " bytes)\n",
                     options.offset, EscapeName(options.path).c_str(), uint64_t(info.st_size));
        return nullptr;
    }
    RegisterAllClasses();
    SerializedFile* file = ZELTA_NEW(SerializedFile, kMemSerializedFile)();
    // Has to be set before InitializeRead. A file made for another build target is then opened and
    // merely reported by the warning below, so that it can still be inspected.
    file->SetAcceptsOtherBuildTargets(true);
    const SerializedFileReadResult result =
        file->InitializeRead(options.path, ResourceImageGroup(), kReadCacheSize, 2,
                             kNoTransferInstructionFlags, size_t(options.offset));
    // A format that is too new gets its own explanation; the other failures point the user to the
    // messages printed before this one.
    if (result != kSerializedFileReadOk)
    {
        std::fprintf(stderr, "zelta-inspect: '%s' is not a readable serialized file%s (%s)\n",
                     EscapeName(options.path).c_str(), options.offset != 0 ? " at that offset" : "",
                     result == kSerializedFileReadTooNew ? "its format is newer than this tool reads"
                                                         : "see the messages above");
        // The object was created above and is not handed to the caller on this path, so it is
        // released here.
        file->Release();
        return nullptr;
    }
    // Goes to stderr so that it does not mix with the summary or the JSON on stdout. The file is
    // returned all the same.
    if (file->GetVersion() >= 8 && file->GetTargetPlatform() != kSerializedFileBuildTarget)
        std::fprintf(stderr,
                     "zelta-inspect: warning: '%s' was made for build target %" PRId32
                     ", not this player's %" PRId32 "; the player would refuse it\n",
                     EscapeName(options.path).c_str(), file->GetTargetPlatform(), kSerializedFileBuildTarget);
    return file;
}

// A type whose class has no RTTI here is shown as "unknown"; PrintSummary prints the numeric class
// ID beside it, so the type can still be identified.
const char* ClassName(const SerializedFile::Type& type)
{
    return type.type != nullptr ? type.type->className : "unknown";
}

// A class the file remaps (a retired class read as its successor) keeps the tree it was stored with,
// whose root names the stored class.
const char* StoredClassName(const SerializedFile::Type& type)
{
    // The comparison needs both names: the root of a stored tree and the class it is read as. When
    // either is missing there is nothing to compare.
    if (type.typeTree == nullptr || type.typeTree->Root().IsNull() || type.type == nullptr)
        return nullptr;
    // Null means "no different name to report", not an error. A tree whose root says the same as
    // the class gives null too, so callers print the stored name just when it adds something.
    const char* stored = type.typeTree->Root().Type().c_str();
    return stored != nullptr && std::strcmp(stored, type.type->className) != 0 ? stored : nullptr;
}

// One line per node, as the engine's own dump prints them; the names come from the file and are
// escaped.
void PrintTree(const TypeTreeIterator& node)
{
    // Needs a non-null node, which PrintSummary and the loop below check before calling. The C
    // strings may be null and are replaced by empty text at the print.
    const TypeTreeNode* data = node.GetNode();
    const char* name = node.Name().c_str();
    const char* type = node.Type().c_str();
    std::printf("%s%s Type:%s ByteSize:%d MetaFlag:%u%s (node index: %d)\n",
                ZeltaStr(size_t(data->m_Level), '\t').c_str(),
                EscapeName(name != nullptr ? name : "").c_str(),
                EscapeName(type != nullptr ? type : "").c_str(), data->m_ByteSize, unsigned(data->m_MetaFlag),
                data->m_IsArray ? " IsArray" : "", data->m_Index);
    // Children follow their parent, depth first. The indentation comes from the level stored in
    // each node and not from the recursion, so a subtree printed by itself keeps its original
    // indentation.
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        PrintTree(child);
}

// Starts with a space and ends without a line break, because PrintSummary appends it to a type
// line that is still open. Each word is padded to 8 digits, so the hash has 32 digits: a word of
// 0x1f prints as 0000001f.
void PrintHash(const char* label, const SerializedHash128& hash)
{
    std::printf(" %s %08x%08x%08x%08x", label, hash.words[0], hash.words[1], hash.words[2], hash.words[3]);
}

// Writes the report from top to bottom: header, types, objects, script references, externals.
// Numbers printed with the types are the ones the object lines refer to. Text that comes from the
// file goes through EscapeName, so that odd bytes in a name do not reach the terminal as they are.
void PrintSummary(const SerializedFile& file)
{
    std::printf("format: %d\nendianness: %s\ntype trees: %s\nengine version: %s\ntarget platform: %" PRId32
                "\n",
                file.GetVersion(), file.IsBigEndian() ? "big" : "little", file.HasTypeTrees() ? "yes" : "no",
                EscapeName(file.GetEngineVersion()).c_str(), file.GetTargetPlatform());
    std::printf("file size: %zu\nmetadata size: %zu\ndata offset: %zu\n", file.GetFileSize(),
                file.GetMetadataSize(), file.GetDataOffset());
    std::printf("types: %zu\n", file.GetTypes().size());
    for (size_t i = 0; i < file.GetTypes().size(); ++i)
    {
        const SerializedFile::Type& type = file.GetTypes()[i];
        std::printf("  type %zu: class %" PRId32 " (%s), stripped %s, script index %d", i,
                    type.persistentTypeID, ClassName(type), type.isStripped ? "yes" : "no",
                    type.scriptTypeIndex);
        // The optional parts from here on extend the same line, which is why the line break is
        // printed after them and before the tree.
        if (const char* stored = StoredClassName(type))
            std::printf(", stored as %s", EscapeName(stored).c_str());
        // Files below version 13 get no hash columns at all, so tools that read this output must
        // not count on them.
        if (file.GetVersion() >= 13)
        {
            PrintHash("hash", type.oldTypeHash);
            if (type.persistentTypeID == 114 || type.persistentTypeID == -1)
                PrintHash("script", type.scriptID);
        }
        std::printf("\n");
        if (type.typeTree != nullptr && !type.typeTree->Root().IsNull())
            PrintTree(type.typeTree->Root());
    }
    std::printf("objects: %zu\n", file.GetObjects().size());
    // typeIndex is a position in the type list printed above, so "type 3" here is the line "type
    // 3" there. Several objects can name the same type.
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
        // Externals are numbered from 1, whereas types and scripts start at 0: the first entry of
        // the list is printed as "external 1".
        const FileIdentifier& external = file.GetExternals()[i];
        std::printf("  external %zu: %s, type %" PRId32 ", guid %s\n", i + 1,
                    EscapeName(external.pathName).c_str(), external.type,
                    GUIDToString(external.guid).c_str());
    }
}

// Returns the exit status: 0 when the JSON was written, 1 after a message on stderr. The checks
// run from the object's existence to its tree and then its bytes, so each failure is told by its
// own cause. Warnings go to stderr as well, which leaves stdout to the JSON.
int PrintObject(SerializedFile& file, const SerializedOptions& options)
{
    const int64_t pathID = options.objectID;
    if (!file.IsAvailable(pathID))
    {
        std::fprintf(stderr, "zelta-inspect: no object %" PRId64 " in '%s'\n", pathID,
                     EscapeName(file.GetPathName()).c_str());
        return 1;
    }
    // The tree supplies both the field names and the layout. Without it the bytes could not be
    // split into fields, so there is no fallback to a raw dump.
    const TypeTree* tree = file.GetTypeTree(pathID);
    if (tree == nullptr)
    {
        std::fprintf(stderr,
                     "zelta-inspect: '%s' carries no type tree for object %" PRId64
                     ", so its fields cannot be read by name\n",
                     EscapeName(file.GetPathName()).c_str(), pathID);
        return 1;
    }
    // The object table is searched because the type entry, needed for the two names in the
    // warning, is reached through the table's typeIndex. Entries with another ID leave stored null
    // and print nothing. The JSON follows the stored tree, hence "shown as stored".
    for (const SerializedFile::ObjectEntry& object : file.GetObjects())
    {
        const SerializedFile::Type& type = file.GetTypes()[object.info.typeIndex];
        const char* stored = object.pathID == pathID ? StoredClassName(type) : nullptr;
        if (stored != nullptr)
            std::fprintf(stderr,
                         "zelta-inspect: warning: object %" PRId64 " was stored as %s and is read as %s; "
                         "shown as stored\n",
                         pathID, EscapeName(stored).c_str(), ClassName(type));
    }
    dynamic_array<uint8_t> bytes(kMemTools);
    if (!file.ReadObjectBytes(pathID, bytes))
    {
        std::fprintf(stderr, "zelta-inspect: cannot read object %" PRId64 "\n", pathID);
        return 1;
    }
    // 0 in maxJson selects the default. An object of 1000 bytes may then print 1048576 + 256 *
    // 1000 = 1304576 bytes.
    const uint64_t limit = options.maxJson != 0 ? options.maxJson : DefaultJsonOutputLimit(bytes.size());
    ZeltaStr error;
    // The start passed on is the object's position in the stream, not 0, because padding is
    // counted from there. For a file embedded at an offset, GetReadOffset is part of that
    // position. The big-endian flag decides whether values get their bytes swapped.
    const bool ok =
        PrintObjectJson(stdout, *tree, bytes.data(), bytes.size(),
                        file.GetReadOffset() + file.GetByteStart(pathID), file.IsBigEndian(), limit, error);
    // Pushes the buffered JSON out before a message may follow on stderr, so the two appear in
    // order.
    std::fflush(stdout);
    // The two kinds of failure are told apart by the words "output limit" in the error text, which
    // Put in InspectSerializedJson.cpp writes. Changing that text there means changing this test
    // too, or the hint about --max-json is lost.
    if (!ok && error.find("output limit") != ZeltaStr::npos)
        std::fprintf(stderr,
                     "zelta-inspect: object %" PRId64 " expands to more than %" PRIu64
                     " bytes of JSON; nothing was printed (raise the limit with --max-json BYTES)\n",
                     pathID, limit);
    else if (!ok)
        std::fprintf(stderr, "zelta-inspect: object %" PRId64 " does not match its type tree: %s\n", pathID,
                     error.c_str());
    return ok ? 0 : 1;
}

// Returns 2, the status for a wrong command line, as the option errors in RunSerialized do.
// Failures with the file or the object give 1.
int Usage()
{
    std::fprintf(stderr,
                 "usage: zelta-inspect serialized FILE [--offset BYTES] [--object ID --json [--max-json "
                 "BYTES]]\n");
    return 2;
}

// Expects FILE in arguments[0] and a null pointer at the end of the list. The command line is
// parsed completely before the file is opened, so a mistake in it costs no reading.
int RunSerialized(char** arguments)
{
    SerializedOptions options;
    options.path = arguments[0];
    bool json = false;
    for (char** argument = arguments + 1; *argument != nullptr; ++argument)
    {
        // May be the null pointer that ends the list. The options that take a value test for it,
        // so "--offset" as the last word matches no branch and ends in Usage.
        const char* value = argument[1];
        if (std::strcmp(*argument, "--json") == 0)
            json = true;
        else if (std::strcmp(*argument, "--object") == 0 && value != nullptr)
        {
            char* end = nullptr;
            // strtoll sets errno on overflow but does not clear it on success, so an old value
            // would otherwise look like a failure.
            errno = 0;
            // Signed and strictly decimal, unlike the byte counts: -5 is a valid ID and "0x10" is
            // refused at the 'x'.
            options.objectID = std::strtoll(value, &end, 10);
            if (errno != 0 || end == value || *end != '\0')
            {
                std::fprintf(stderr, "zelta-inspect: '%s' is not an object ID\n", EscapeName(value).c_str());
                return 2;
            }
            options.wantObject = true;
            // Steps over the value, so that the loop does not take it for the next option.
            ++argument;
        }
        else if (std::strcmp(*argument, "--offset") == 0 && value != nullptr)
        {
            if (!ParseUnsigned(value, options.offset))
            {
                std::fprintf(stderr, "zelta-inspect: '%s' is not a byte offset\n", EscapeName(value).c_str());
                return 2;
            }
            ++argument;
        }
        else if (std::strcmp(*argument, "--max-json") == 0 && value != nullptr)
        {
            // 0 is refused because PrintObject reads it as "use the default", which is not what a
            // user asking for 0 bytes would expect.
            if (!ParseUnsigned(value, options.maxJson) || options.maxJson == 0)
            {
                std::fprintf(stderr, "zelta-inspect: '%s' is not a number of bytes\n",
                             EscapeName(value).c_str());
                return 2;
            }
            ++argument;
        }
        else
            return Usage();
    }
    // The summary has no JSON form, so --json needs an object to apply to.
    if (json && !options.wantObject)
        return Usage();
    SerializedFile* file = OpenSerialized(options);
    if (file == nullptr)
        return 1;
    int result = 0;
    if (options.wantObject)
        result = PrintObject(*file, options);
    else
        PrintSummary(*file);
    // Balances the reference OpenSerialized handed over, whether or not the object could be
    // printed.
    file->Release();
    return result;
}

const InspectCommandRegistration s_Serialized(
    {"serialized", "FILE [--offset BYTES] [--object ID --json [--max-json BYTES]]",
     "header, types, objects and references of a serialized file; or one object's fields as JSON.\n"
     "      --offset reads a file embedded at that byte offset of FILE. Files for other build targets\n"
     "      and classes the file remaps are shown with a warning. In JSON, strings are written as the\n"
     "      UTF-8 they hold; a byte that is not valid UTF-8 is written as \\udcXX (XX its value in hex),\n"
     "      a lone surrogate no valid text produces. One object's JSON stops at --max-json bytes\n"
     "      (default 1 MiB plus 256 per byte of the object)",
     -1, RunSerialized});
} // namespace
