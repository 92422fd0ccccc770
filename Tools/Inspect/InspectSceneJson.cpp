// The JSON view of zelta-inspect scene: each loaded object written by its own class's transfer (as
// the engine would save it, references local to the object's file) and read back through the type
// tree generated from the same class, so what is shown is what the engine understood, not what the
// file holds. Script behaviours are the exception: the tool runs no scripts, so the engine reads only
// their own record, and their script's fields are shown as stored, through the tree stored with them.
#include <cinttypes>
#include <cstdlib>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Serialize/GenerateTypeTreeTransfer.h"
#include "Runtime/Serialize/ObjectBytes.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tools/Inspect/InspectScene.h"
#include "Tools/Inspect/InspectSerializedJson.h"

namespace
{
// A JSON string of `text` (as UTF-8 passes through; control bytes as \u escapes).
void PrintJsonString(std::FILE* out, const char* text)
{
    std::fputc('"', out);
    for (const char* c = text; *c != '\0'; ++c)
    {
        const unsigned char byte = static_cast<unsigned char>(*c);
        if (byte == '"' || byte == '\\')
            std::fprintf(out, "\\%c", byte);
        else if (byte < 0x20)
            std::fprintf(out, "\\u%04x", byte);
        else
            std::fputc(byte, out);
    }
    std::fputc('"', out);
}

// Printed to memory first, so that a failure leaves no half value in the output.
bool PrintJsonValue(std::FILE* out, const TypeTree& tree, const dynamic_array<uint8_t>& bytes,
                    size_t absoluteStart, bool swap, ZeltaStr& error)
{
    char* text = nullptr;
    size_t length = 0;
    std::FILE* buffer = open_memstream(&text, &length);
    const bool ok =
        buffer != nullptr && PrintObjectJson(buffer, tree, bytes.data(), bytes.size(), absoluteStart, swap,
                                             DefaultJsonOutputLimit(bytes.size()), error);
    if (buffer != nullptr)
        std::fclose(buffer);
    if (ok)
    {
        // Without the printer's closing line break: the value sits inside the object's record.
        while (length > 0 && text[length - 1] == '\n')
            --length;
        std::fwrite(text, 1, length, out);
    }
    std::free(text);
    return ok;
}

// The object as its file stores it, when the file holds a tree for it; `shown` is false otherwise.
bool PrintStoredFields(std::FILE* out, const LoadedObject& loaded, bool& shown, ZeltaStr& error)
{
    shown = false;
    SerializedFile* file = GetPersistentManager().GetSerializedFileInternal(loaded.fileIndex);
    const int64_t pathID = loaded.localIdentifier;
    const TypeTree* tree = file != nullptr && file->IsAvailable(pathID) ? file->GetTypeTree(pathID) : nullptr;
    if (tree == nullptr)
        return false;
    shown = true;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!file->ReadObjectBytes(pathID, bytes))
    {
        error = "its stored bytes could not be read";
        return false;
    }
    return PrintJsonValue(out, *tree, bytes, file->GetReadOffset() + file->GetByteStart(pathID),
                          file->IsBigEndian(), error);
}

// The fields of one object, or false with the reason.
bool PrintFields(std::FILE* out, const LoadedObject& loaded, ZeltaStr& error)
{
    Object& object = *loaded.object;
    const int32_t fileIndex = loaded.fileIndex;
    if (object.GetNeedsPerObjectTypeTree())
    {
        bool shown = false;
        const bool ok = PrintStoredFields(out, loaded, shown, error);
        if (shown)
            return ok;
    }
    const TransferInstructionFlags flags = kTransferPersistentIDs;
    TypeTree tree(kMemTempAlloc);
    GenerateTypeTree(object, tree, flags);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    PersistentManager& manager = GetPersistentManager();
    // References come out as the object's own file stores them.
    manager.SetActiveNameSpace(fileIndex, 1);
    const bool written = WriteObjectToVector(object, bytes, flags);
    manager.SetActiveNameSpace(-1, 1);
    if (!written)
    {
        error = "its class could not write it";
        return false;
    }
    return PrintJsonValue(out, tree, bytes, 0, false, error);
}
} // namespace

bool PrintLoadedObjectsJson(std::FILE* out, const char* scenePath, const LoadedObjectList& objects)
{
    PersistentManager& manager = GetPersistentManager();
    bool allPrinted = true;
    std::fputs("{\n\"scene\": ", out);
    PrintJsonString(out, scenePath);
    std::fputs(",\n\"objects\": [", out);
    bool first = true;
    for (const LoadedObject& loaded : objects)
    {
        Object& object = *loaded.object;
        std::fputs(first ? "\n" : ",\n", out);
        first = false;
        std::fputs("{\"file\": ", out);
        PrintJsonString(out, manager.PathIDToPathNameInternal(loaded.fileIndex).c_str());
        std::fprintf(out, ", \"pathID\": %" PRId64 ", \"class\": ", loaded.localIdentifier);
        PrintJsonString(out, object.GetClassName());
        std::fprintf(out, ", \"classID\": %" PRId32 ", \"fields\":\n", object.GetClassID());
        ZeltaStr error;
        if (!PrintFields(out, loaded, error))
        {
            std::fputs("null", out);
            std::fprintf(stderr, "zelta-inspect: object %" PRId64 " (%s) cannot be shown: %s\n",
                         loaded.localIdentifier, object.GetClassName(), error.c_str());
            allPrinted = false;
        }
        std::fputs("}", out);
    }
    std::fputs("\n]\n}\n", out);
    return allPrinted;
}
