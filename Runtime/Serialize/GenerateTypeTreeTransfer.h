#pragma once
// Describes a class's layout as a TypeTree: every field the class's Transfer names becomes a node
// (name, type name, byte size, index, meta flags), nested as the class nests them.
#include <cstddef>
#include <cstdint>

#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Serialize/TypeTree.h"

struct RTTI;
class Object;

class GenerateTypeTreeTransfer : public TransferBase
{
public:
    // Byte offsets are recorded for fields that lie inside [objectBase, objectBase + objectSize).
    GenerateTypeTreeTransfer(TypeTree& tree, TransferInstructionFlags flags, const void* objectBase = nullptr,
                             size_t objectSize = 0);
    // The managed object behind a script-backed object: its fields get offsets with the top bit set.
    void SetScriptingObject(const void* base, size_t size);

    static constexpr bool IsGeneratingTypeTree() { return true; }

    template <class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        BeginTransfer(name, SerializeTraits<T>::GetTypeString(&data), &data, metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        EndTransfer();
    }
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName,
                                TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        BeginTransfer(name, typeName, &data, metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        EndTransfer();
    }
    template <class T>
    void TransferRoot(T& object, const char* className)
    {
        BeginTransfer("Base", className, &object, kNoTransferFlags);
        object.Transfer(*this);
        EndTransfer();
    }

    template <class T>
    void TransferBasicData(T&)
    {
        SetCurrentByteSize(int32_t(sizeof(T)));
    }

    template <class Container>
    void TransferSTLStyleArray(Container&, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        typename SerializeContainerElement<Container>::type element{};
        BeginArrayTransfer("Array", "Array", metaFlags);
        Transfer(element, "data");
        EndArrayTransfer();
    }
    template <class Map>
    void TransferSTLStyleMap(Map& data, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        TransferSTLStyleArray(data, metaFlags);
    }

    // Shaped like an array of bytes, then aligned.
    void TransferTypeless(unsigned* byteSize, const char* name,
                          TransferMetaFlags metaFlags = kNoTransferFlags);
    void TransferTypelessData(unsigned, void*, TransferMetaFlags = kNoTransferFlags) {}
    void TransferResourceImage(ActiveResourceImage, const char* name, StreamingInfo& info, void*, uint32_t,
                               int32_t, const RTTI*)
    {
        Transfer(info, name);
    }

    void Align();
    void SetVersion(int version);
    void AddMetaFlag(TransferMetaFlags flags);

    // The protocol underneath, for callers that describe fields by hand.
    void BeginTransfer(const char* name, const char* typeName, const void* field,
                       TransferMetaFlags metaFlags);
    void EndTransfer();
    void BeginArrayTransfer(const char* name, const char* typeName, TransferMetaFlags metaFlags);
    void EndArrayTransfer();

private:
    void SetCurrentByteSize(int32_t size);

    TypeTree& m_Tree;
    // The open node; none before the root is opened.
    size_t m_Current = 0;
    bool m_HasCurrent = false;
    bool m_RootDone = false;
    // Levels opened below the deepest storable one: they get no nodes.
    int m_IgnoredDepth = 0;
    int m_NextIndex = 0;
    const char* m_ObjectBase;
    size_t m_ObjectSize;
    const char* m_ScriptingBase = nullptr;
    size_t m_ScriptingSize = 0;
};

// Resets `tree` and describes the object's layout into it, rooted at "Base" typed by its class.
void GenerateTypeTree(Object& object, TypeTree& tree, TransferInstructionFlags flags);

// The same for any value with a Transfer template (value types, test layouts).
template <class T>
void GenerateTypeTreeForValue(T& value, const char* typeName, TypeTree& tree,
                              TransferInstructionFlags flags = kNoTransferInstructionFlags)
{
    tree.Reset();
    GenerateTypeTreeTransfer transfer(tree, flags, &value, sizeof(T));
    transfer.TransferRoot(value, typeName);
}
