/*
 * Holds the fixed block of zero-terminated strings and converts between text, pointers into the
 * block and byte offsets. The block is constant data and nothing here writes to it, so the lookups
 * need no setup or call order. A search by text walks the block from the front and yields a
 * pointer into it, while a lookup by offset is plain pointer arithmetic. Both stay within
 * kCommonStringBufferSize, which the static_assert ties to the literal, so changing the list's
 * total length without changing the constant stops the build.
 */
#include "Runtime/Serialize/TypeTreeCommonStrings.h"

#include <cstring>

namespace
{
// The order is the file format: offsets into this block are stored in files.
constexpr char kCommonStrings[] = "AABB\0"
                                  "AnimationClip\0"
                                  "AnimationCurve\0"
                                  "AnimationState\0"
                                  "Array\0"
                                  "Base\0"
                                  "BitField\0"
                                  "bitset\0"
                                  "bool\0"
                                  "char\0"
                                  "ColorRGBA\0"
                                  "Component\0"
                                  "data\0"
                                  "deque\0"
                                  "double\0"
                                  "dynamic_array\0"
                                  "FastPropertyName\0"
                                  "first\0"
                                  "float\0"
                                  "Font\0"
                                  "GameObject\0"
                                  "Generic Mono\0"
                                  "GradientNEW\0"
                                  "GUID\0"
                                  "GUIStyle\0"
                                  "int\0"
                                  "list\0"
                                  "long long\0"
                                  "map\0"
                                  "Matrix4x4f\0"
                                  "MdFour\0"
                                  "VudoRuvoviroz\0"
                                  "MonoScript\0"
                                  "m_ByteSize\0"
                                  "m_Curve\0"
                                  "m_EditorClassIdentifier\0"
                                  "m_EditorHideFlags\0"
                                  "m_Enabled\0"
                                  "m_ExtensionPtr\0"
                                  "m_GameObject\0"
                                  "m_Index\0"
                                  "m_IsArray\0"
                                  "m_IsStatic\0"
                                  "m_MetaFlag\0"
                                  "m_Name\0"
                                  "m_ObjectHideFlags\0"
                                  "m_PrefabInternal\0"
                                  "m_PrefabParentObject\0"
                                  "m_Script\0"
                                  "m_StaticEditorFlags\0"
                                  "m_Type\0"
                                  "m_Version\0"
                                  "Object\0"
                                  "pair\0"
                                  "PPtr<Component>\0"
                                  "PPtr<GameObject>\0"
                                  "PPtr<Material>\0"
                                  "PPtr<VudoRuvoviroz>\0"
                                  "PPtr<MonoScript>\0"
                                  "PPtr<Object>\0"
                                  "PPtr<Prefab>\0"
                                  "PPtr<Sprite>\0"
                                  "PPtr<TextAsset>\0"
                                  "PPtr<Texture>\0"
                                  "PPtr<Texture2D>\0"
                                  "PPtr<Transform>\0"
                                  "Prefab\0"
                                  "Quaternionf\0"
                                  "Rectf\0"
                                  "RectInt\0"
                                  "RectOffset\0"
                                  "second\0"
                                  "set\0"
                                  "short\0"
                                  "size\0"
                                  "SInt16\0"
                                  "SInt32\0"
                                  "SInt64\0"
                                  "SInt8\0"
                                  "staticvector\0"
                                  "string\0"
                                  "TextAsset\0"
                                  "TextMesh\0"
                                  "Texture\0"
                                  "Texture2D\0"
                                  "Transform\0"
                                  "TypelessData\0"
                                  "UInt16\0"
                                  "UInt32\0"
                                  "UInt64\0"
                                  "UInt8\0"
                                  "unsigned int\0"
                                  "unsigned long long\0"
                                  "unsigned short\0"
                                  "vector\0"
                                  "Vector2f\0"
                                  "Vector3f\0"
                                  "Vector4f\0"
                                  "m_ScriptingClassIdentifier\0"
                                  "Gradient\0";
// The literal adds one terminator of its own after the last string's.
static_assert(sizeof(kCommonStrings) == kCommonStringBufferSize + 1,
              "the common block is part of the format");

// The size is 1051 rather than the literal's sizeof of 1052, so the extra terminator at the end
// lies outside the block for every user of the table. The table is constexpr, so the reference
// handed out stays valid for the whole run.
constexpr CommonStringTable kTable = {kCommonStrings, kCommonStringBufferSize};
} // namespace

const CommonStringTable& GetCommonStringTable()
{
    return kTable;
}

// Searches linearly and matches whole strings with case: "vector" does not find "Vector2f". The
// result points into the block, so subtracting the block's start gives the string's offset:
// "AnimationClip" is found at 5, right after the four letters and terminator of "AABB".
const char* FindCommonString(const char* text)
{
    if (text == nullptr)
        return nullptr;
    // A pointer already inside the block comes back unchanged and skips the scan. It is not moved
    // to the start of its string, so callers should pass a pointer to a string's first character.
    if (IsCommonString(text))
        return text;
    const size_t length = std::strlen(text);
    for (const char* at = kCommonStrings; at < kCommonStrings + kCommonStringBufferSize;)
    {
        const size_t atLength = std::strlen(at);
        // Comparing the lengths first keeps a prefix from matching, as "Texture" would with
        // "Texture2D", and means memcmp never reads past the end of either string.
        if (atLength == length && std::memcmp(at, text, length) == 0)
            return at;
        // The extra one skips the terminator. After the last string this lands exactly on offset
        // 1051, which ends the loop before the literal's own terminator could be taken for an
        // empty string. An empty text therefore finds nothing and gives null.
        at += atLength + 1;
    }
    return nullptr;
}

// Tests the address and not the content: a separate copy of "int" elsewhere in memory is not
// common until FindCommonString has mapped it to the pooled one.
bool IsCommonString(const char* text)
{
    // Compared as integers: ordering unrelated pointers is not defined for the pointers themselves.
    const uintptr_t p = reinterpret_cast<uintptr_t>(text);
    const uintptr_t begin = reinterpret_cast<uintptr_t>(kCommonStrings);
    // The upper bound is exclusive, so offset 1050, the terminator of "Gradient", still counts as
    // inside and 1051 does not.
    return p >= begin && p < begin + kCommonStringBufferSize;
}

// Checks the range but not that the offset starts a string: 5 gives "AnimationClip" and 6 gives
// "nimationClip". An offset that still carries kCommonStringFlag is far above the size and gives
// null, so callers must clear the bit first.
const char* GetCommonStringAt(uint32_t offset)
{
    return offset < kCommonStringBufferSize ? kCommonStrings + offset : nullptr;
}
