/*
 * Describes a shader as a tree that is read or written by walking down from SerializedShader:
 * properties and sub-shaders, then passes, then one program per stage, then the compiled variants
 * with their parameters. Each struct has a templated Transfer that hands its fields, by name, to
 * whatever transfer object is passed in, and nested structs are reached through their parents. The
 * order of these calls and the places of Align form the stored layout, so a change to either
 * changes the format. Parameters carry number indices in place of name strings.
 */
#pragma once
// A shader's parsed form as files store it: its properties, sub-shaders, passes with their states
// and the descriptions of their compiled programs (the program bytes live in the shader's blob).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Shaders/Serialized/SerializedShaderState.h"

// These numbers are what SerializedProperty::m_Type stores, so existing entries must keep their
// values and a new kind needs a new number.
enum SerializedPropertyType
{
    kSerializedPropColor = 0,
    kSerializedPropVector = 1,
    kSerializedPropFloat = 2,
    kSerializedPropRange = 3,
    kSerializedPropTexture = 4,
};

// Holds the name of a default texture, not a reference to a texture object, so reading it links to
// no other object.
struct SerializedTextureProperty
{
    std::string m_DefaultName = "white"; // a built-in texture: "white", "black", "grey", "bump"
    int32_t m_TexDim = 2;

    static const char* GetTypeString() { return "SerializedTextureProperty"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_DefaultName, "m_DefaultName");
        transfer.Transfer(m_TexDim, "m_TexDim");
    }
};

struct SerializedProperty
{
    std::string m_Name;
    std::string m_Description;
    std::vector<std::string> m_Attributes;
    // Holds a SerializedPropertyType, kept as int32_t so that its stored width does not depend on
    // the enum's underlying type.
    int32_t m_Type = kSerializedPropFloat;
    uint32_t m_Flags = 0;
    // Four slots are kept whatever the type is; the default of a texture property is described by
    // m_DefTexture.
    float m_DefValue[4] = {0, 0, 0, 0};
    SerializedTextureProperty m_DefTexture;

    static const char* GetTypeString() { return "SerializedProperty"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Description, "m_Description");
        transfer.Transfer(m_Attributes, "m_Attributes");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Flags, "m_Flags");
        // The four elements go out as separate fields whose names include the brackets, not as one
        // array field. Passing the array whole would change the layout.
        transfer.Transfer(m_DefValue[0], "m_DefValue[0]");
        transfer.Transfer(m_DefValue[1], "m_DefValue[1]");
        transfer.Transfer(m_DefValue[2], "m_DefValue[2]");
        transfer.Transfer(m_DefValue[3], "m_DefValue[3]");
        transfer.Transfer(m_DefTexture, "m_DefTexture");
    }
};

// Wraps a single list, which puts a level of its own between SerializedShader and the properties;
// folding it into the parent would change the stored structure.
struct SerializedProperties
{
    std::vector<SerializedProperty> m_Props;

    static const char* GetTypeString() { return "SerializedProperties"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Props, "m_Props");
    }
};

// Two single bytes with no alignment of its own; ParserBindChannels aligns once after the whole
// list.
struct ShaderBindChannel
{
    int8_t source = 0;
    int8_t target = 0;

    static const char* GetTypeString() { return "ShaderBindChannel"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(source, "source");
        transfer.Transfer(target, "target");
    }
};

struct ParserBindChannels
{
    std::vector<ShaderBindChannel> m_Channels;
    uint32_t m_SourceMap = 0;

    static const char* GetTypeString() { return "ParserBindChannels"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Channels, "m_Channels");
        // A channel takes two bytes, so three of them take 6, which is not a multiple of 4. The
        // alignment comes between this list and the 32-bit m_SourceMap.
        transfer.Align();
        transfer.Transfer(m_SourceMap, "m_SourceMap");
    }
};

// Describes one vector parameter by name index, position and shape. It serves both the loose
// parameters of a sub-program and those inside a constant buffer.
struct SerializedVectorParameter
{
    int32_t m_NameIndex = 0, m_Index = 0, m_ArraySize = 0;
    int8_t m_Type = 0, m_Dim = 0;

    // The type string has no "Serialized" prefix, unlike the C++ name. The matrix, texture, buffer
    // binding, constant buffer and UAV structs below do the same, so a string should not be
    // "corrected" to match its struct.
    static const char* GetTypeString() { return "VectorParameter"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NameIndex, "m_NameIndex");
        transfer.Transfer(m_Index, "m_Index");
        transfer.Transfer(m_ArraySize, "m_ArraySize");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Dim, "m_Dim");
        // Three 32-bit fields and two bytes make 14 bytes. Aligning inside the element, not after
        // the list, makes each following element start aligned as well.
        transfer.Align();
    }
};

// Laid out like SerializedVectorParameter, but the last byte is a row count where the vector has
// m_Dim. The field names differ too, so the two structs cannot stand in for each other.
struct SerializedMatrixParameter
{
    int32_t m_NameIndex = 0, m_Index = 0, m_ArraySize = 0;
    int8_t m_Type = 0, m_RowCount = 0;

    static const char* GetTypeString() { return "MatrixParameter"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NameIndex, "m_NameIndex");
        transfer.Transfer(m_Index, "m_Index");
        transfer.Transfer(m_ArraySize, "m_ArraySize");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_RowCount, "m_RowCount");
        transfer.Align();
    }
};

struct SerializedTextureParameter
{
    // The texture and its sampler have separate indices, so neither should be taken from the
    // other.
    int32_t m_NameIndex = 0, m_Index = 0, m_SamplerIndex = 0;
    int8_t m_Dim = 0;

    static const char* GetTypeString() { return "TextureParameter"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NameIndex, "m_NameIndex");
        transfer.Transfer(m_Index, "m_Index");
        transfer.Transfer(m_SamplerIndex, "m_SamplerIndex");
        transfer.Transfer(m_Dim, "m_Dim");
        // Needed after a single byte: the fields before it add up to 13 bytes.
        transfer.Align();
    }
};

// Two 32-bit fields and no bytes, so this struct needs no alignment. It is the element type of two
// separate lists in SerializedSubProgram, m_BufferParams and m_ConstantBufferBindings.
struct SerializedBufferBinding
{
    int32_t m_NameIndex = 0, m_Index = 0;

    static const char* GetTypeString() { return "BufferBinding"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NameIndex, "m_NameIndex");
        transfer.Transfer(m_Index, "m_Index");
    }
};

// Gives the parameters inside one buffer and the buffer's size. Its index is not here:
// SerializedSubProgram keeps bindings in a separate list.
struct SerializedConstantBuffer
{
    int32_t m_NameIndex = 0;
    std::vector<SerializedMatrixParameter> m_MatrixParams;
    std::vector<SerializedVectorParameter> m_VectorParams;
    int32_t m_Size = 0;

    static const char* GetTypeString() { return "ConstantBuffer"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NameIndex, "m_NameIndex");
        // Matrices go before vectors here, while SerializedSubProgram transfers vectors before
        // matrices. Keep each order as it is.
        transfer.Transfer(m_MatrixParams, "m_MatrixParams");
        transfer.Transfer(m_VectorParams, "m_VectorParams");
        transfer.Transfer(m_Size, "m_Size");
    }
};

struct SerializedUAVParameter
{
    int32_t m_NameIndex = 0, m_Index = 0, m_OriginalIndex = 0;

    static const char* GetTypeString() { return "UAVParameter"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NameIndex, "m_NameIndex");
        transfer.Transfer(m_Index, "m_Index");
        transfer.Transfer(m_OriginalIndex, "m_OriginalIndex");
    }
};

// One compiled variant of one stage: the keywords it was built for, and the parameters it expects.
// The program itself is reached through m_BlobIndex.
struct SerializedSubProgram
{
    uint32_t m_BlobIndex = 0;
    ParserBindChannels m_Channels;
    std::vector<uint16_t> m_KeywordIndices; // into the pass's name indices
    // Signed, since the default is -1.
    int8_t m_ShaderHardwareTier = -1;
    int8_t m_GpuProgramType = 0;
    std::vector<SerializedVectorParameter> m_VectorParams;
    std::vector<SerializedMatrixParameter> m_MatrixParams;
    std::vector<SerializedTextureParameter> m_TextureParams;
    std::vector<SerializedBufferBinding> m_BufferParams;
    std::vector<SerializedConstantBuffer> m_ConstantBuffers;
    std::vector<SerializedBufferBinding> m_ConstantBufferBindings;
    std::vector<SerializedUAVParameter> m_UAVParams;

    static const char* GetTypeString() { return "SerializedSubProgram"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_BlobIndex, "m_BlobIndex");
        transfer.Transfer(m_Channels, "m_Channels");
        transfer.Transfer(m_KeywordIndices, "m_KeywordIndices");
        // The keyword indices are 16 bits wide, so an odd count, such as three (6 bytes), ends off
        // a 4-byte boundary.
        transfer.Align();
        transfer.Transfer(m_ShaderHardwareTier, "m_ShaderHardwareTier");
        transfer.Transfer(m_GpuProgramType, "m_GpuProgramType");
        // The two single bytes above share this one alignment; putting another between them would
        // shift everything that follows.
        transfer.Align();
        transfer.Transfer(m_VectorParams, "m_VectorParams");
        transfer.Transfer(m_MatrixParams, "m_MatrixParams");
        transfer.Transfer(m_TextureParams, "m_TextureParams");
        transfer.Transfer(m_BufferParams, "m_BufferParams");
        transfer.Transfer(m_ConstantBuffers, "m_ConstantBuffers");
        transfer.Transfer(m_ConstantBufferBindings, "m_ConstantBufferBindings");
        transfer.Transfer(m_UAVParams, "m_UAVParams");
    }
};

// Holds the variants of one stage. A pass has five of these, and a stage without variants is
// simply an empty list.
struct SerializedProgram
{
    std::vector<SerializedSubProgram> m_SubPrograms;

    static const char* GetTypeString() { return "SerializedProgram"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_SubPrograms, "m_SubPrograms");
    }
};

// Stored as a number in SerializedPass::m_Type, so the values must not be renumbered.
enum SerializedPassType
{
    kSerializedPassNormal = 0,
    kSerializedPassUse = 1,
    kSerializedPassGrab = 2,
};

struct SerializedPass
{
    // Maps a name to its number, while m_KeywordIndices in the sub-programs holds the numbers.
    // Getting from a number back to a name takes a search through the values or an inverted copy
    // of the map.
    std::map<std::string, int32_t> m_NameIndices;
    int32_t m_Type = kSerializedPassNormal;
    SerializedShaderState m_State;
    uint32_t m_ProgramMask = 0;
    SerializedProgram progVertex, progFragment, progGeometry, progHull, progDomain;
    bool m_HasInstancingVariant = false;
    std::string m_UseName;
    std::string m_Name;
    std::string m_TextureName;
    SerializedTagMap m_Tags;

    static const char* GetTypeString() { return "SerializedPass"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The whole field list is transferred whatever m_Type says, so a pass of any type carries
        // its state, five programs and all three name strings, even when they are empty.
        transfer.Transfer(m_NameIndices, "m_NameIndices");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_State, "m_State");
        transfer.Transfer(m_ProgramMask, "m_ProgramMask");
        transfer.Transfer(progVertex, "progVertex");
        transfer.Transfer(progFragment, "progFragment");
        transfer.Transfer(progGeometry, "progGeometry");
        transfer.Transfer(progHull, "progHull");
        transfer.Transfer(progDomain, "progDomain");
        transfer.Transfer(m_HasInstancingVariant, "m_HasInstancingVariant");
        // Pads after the single-byte flag before the strings begin.
        transfer.Align();
        transfer.Transfer(m_UseName, "m_UseName");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_TextureName, "m_TextureName");
        transfer.Transfer(m_Tags, "m_Tags");
    }
};

// One alternative version of the shader, with its own tags beside those of its passes. The passes
// are a plain list, so their order is kept.
struct SerializedSubShader
{
    std::vector<SerializedPass> m_Passes;
    SerializedTagMap m_Tags;
    int32_t m_LOD = 0;

    static const char* GetTypeString() { return "SerializedSubShader"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Passes, "m_Passes");
        transfer.Transfer(m_Tags, "m_Tags");
        transfer.Transfer(m_LOD, "m_LOD");
    }
};

struct SerializedShaderDependency
{
    std::string from;
    std::string to;

    static const char* GetTypeString() { return "SerializedShaderDependency"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(from, "from");
        transfer.Transfer(to, "to");
    }
};

// The root of the tree. The fallback and the dependencies are recorded as name strings, so they
// are not tied to loaded shader objects by this data.
struct SerializedShader
{
    SerializedProperties m_PropInfo;
    std::vector<SerializedSubShader> m_SubShaders;
    std::string m_Name;
    std::string m_CustomEditorName;
    std::string m_FallbackName;
    std::vector<SerializedShaderDependency> m_Dependencies;
    bool m_DisableNoSubshadersMessage = false;

    static const char* GetTypeString() { return "SerializedShader"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_PropInfo, "m_PropInfo");
        transfer.Transfer(m_SubShaders, "m_SubShaders");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_CustomEditorName, "m_CustomEditorName");
        transfer.Transfer(m_FallbackName, "m_FallbackName");
        transfer.Transfer(m_Dependencies, "m_Dependencies");
        transfer.Transfer(m_DisableNoSubshadersMessage, "m_DisableNoSubshadersMessage");
        // The flag is the last field, so this pads the end of the structure for whatever is stored
        // after it.
        transfer.Align();
    }
};
