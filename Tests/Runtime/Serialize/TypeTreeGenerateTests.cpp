// Trees generated from Transfer functions: type names, sizes, indices, meta flags and offsets, and
// generated trees of every basic type and nested container surviving both encodings.
#include "Runtime/Serialize/GenerateTypeTreeTransfer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Serialize/TypeTreeIO.h"
#include "Runtime/Serialize/TypeTreeQueries.h"

namespace
{
// Runs structs with templated Transfer methods through the type tree generator and checks the
// trees that come out. A Transfer call adds a node for its field, with more nodes beneath it for a
// struct, string or container, so the order of the calls fixes the order and numbering the tests
// expect. Generate works on a default-constructed value: the containers are empty, yet their
// element types still appear in the tree. The last test sends generated trees through both
// encodings and compares the results with the originals.
struct EveryBasicType
{
    float f = 0;
    double d = 0;
    int i = 0;
    unsigned int u = 0;
    int64_t s64 = 0;
    uint64_t u64 = 0;
    int32_t s32 = 0;
    uint32_t u32 = 0;
    int16_t s16 = 0;
    uint16_t u16 = 0;
    int8_t s8 = 0;
    uint8_t u8 = 0;
    char c = 0;
    bool b = false;
    ZeltaStr text;

    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(f, "f");
        transfer.Transfer(d, "d");
        transfer.Transfer(i, "i");
        transfer.Transfer(u, "u");
        transfer.Transfer(s64, "s64");
        transfer.Transfer(u64, "u64");
        transfer.Transfer(s32, "s32");
        transfer.Transfer(u32, "u32");
        transfer.Transfer(s16, "s16");
        transfer.Transfer(u16, "u16");
        transfer.Transfer(s8, "s8");
        transfer.Transfer(u8, "u8");
        transfer.Transfer(c, "c");
        transfer.Transfer(b, "b");
        transfer.Transfer(text, "text");
    }
};

struct MyContainer
{
    // This string, not the C++ name, becomes the type of the node, as the dump of Holder shows.
    static const char* GetTypeString() { return "mycontainer"; }
    int myint = 0;
    float myfloat = 0;
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(myint, "myint");
        transfer.Transfer(myfloat, "myfloat");
    }
};

struct Holder
{
    MyContainer somecontainer;
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(somecontainer, "somecontainer");
    }
};

struct TwoInts
{
    static const char* GetTypeString() { return "TwoInts"; }
    int a = 0, b = 0;
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
    }
};

// Each field puts a different shape into the tree: a fixed-size element, an element that aligns, a
// container in a container, a map and raw bytes. The order matters, as pairs takes nodes 1 to 6
// and names is therefore expected at 7.
struct Containers
{
    std::vector<TwoInts> pairs;
    std::vector<ZeltaStr> names;
    std::vector<std::vector<int>> grid;
    std::map<int, ZeltaStr> lookup;
    dynamic_array<uint8_t> bytes;
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(pairs, "pairs");
        transfer.Transfer(names, "names");
        transfer.Transfer(grid, "grid");
        transfer.Transfer(lookup, "lookup");
        transfer.Transfer(bytes, "bytes");
    }
};

// The debug-only field sits between two ordinary ones, so the index of the field after it shows
// whether it was counted.
struct WithDebug
{
    int visible = 0, debug = 0, after = 0;
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(visible, "visible");
        transfer.Transfer(debug, "debug", kMetaDebugOnly);
        transfer.Transfer(after, "after");
        // Called after the fields, yet the version lands on the node of the enclosing struct, node
        // 0, and not on the last field.
        transfer.SetVersion(3);
    }
};

// The name becomes the type of the root, whose own name is "Base". The value is gone on return,
// but the byte offsets in the tree are distances from its start and keep their meaning.
template <class T>
TypeTree Generate(const char* name, TransferInstructionFlags flags = kNoTransferInstructionFlags)
{
    T value;
    TypeTree tree;
    GenerateTypeTreeForValue(value, name, tree, flags);
    return tree;
}

std::string Dump(const TypeTree& tree)
{
    return tree.DumpToString().c_str();
}
} // namespace

TEST(GenerateTypeTree, BasicTypesGetTheirNamesAndSizes)
{
    const TypeTree tree = Generate<EveryBasicType>("EveryBasicType");
    // Rows follow the order of the Transfer calls. Where int32_t is the same C++ type as int, both
    // have to share the name "int"; likewise uint32_t and unsigned int. A size of -1 means that it
    // is not fixed.
    const struct
    {
        const char* name;
        const char* type;
        int size;
    } expected[] = {{"f", "float", 4},        {"d", "double", 8},         {"i", "int", 4},
                    {"u", "unsigned int", 4}, {"s64", "SInt64", 8},       {"u64", "UInt64", 8},
                    {"s32", "int", 4},        {"u32", "unsigned int", 4}, {"s16", "SInt16", 2},
                    {"u16", "UInt16", 2},     {"s8", "SInt8", 1},         {"u8", "UInt8", 1},
                    {"c", "char", 1},         {"b", "bool", 1},           {"text", "string", -1}};
    TypeTreeIterator it = tree.Root().Children();
    for (const auto& e : expected)
    {
        // A null iterator has no node, so a missing field has to stop the test before the size is
        // read through GetNode.
        ASSERT_FALSE(it.IsNull()) << e.name;
        EXPECT_EQ(it.Name(), e.name);
        EXPECT_EQ(it.Type(), e.type) << e.name;
        EXPECT_EQ(it.GetNode()->m_ByteSize, e.size) << e.name;
        it = it.Next();
    }
    // Catches a surplus field, which the loop over the table would not notice.
    EXPECT_TRUE(it.IsNull());
    EXPECT_EQ(tree.Root().Name(), "Base");
    EXPECT_EQ(tree.Root().Type(), "EveryBasicType");
    // One field without a fixed size, text, is enough to make the whole struct -1.
    EXPECT_EQ(tree.GetNode(0).m_ByteSize, -1);
    // The string: "Array" aligns after itself, its parts carry the inherited flag 1.
    const TypeTreeIterator text = tree.Root().Children().Last();
    EXPECT_EQ(text.GetNode()->m_MetaFlag, uint32_t(kMetaAnyChildAligns));
    // 0x4001 is the align-after bit 0x4000 together with the inherited 1.
    EXPECT_EQ(text.Children().GetNode()->m_MetaFlag, 0x4001u);
    EXPECT_EQ(text.Children().Children().GetNode()->m_MetaFlag, 1u);
    // The aligning Array lies two levels further down; its mark climbs through the string up to
    // the root, so a node tells by itself whether something below it aligns.
    EXPECT_EQ(tree.GetNode(0).m_MetaFlag, uint32_t(kMetaAnyChildAligns));
    // Offsets of the fields inside the value.
    EXPECT_EQ(tree.Root().Children().ByteOffset(), offsetof(EveryBasicType, f));
    // Two steps past f lead to i. With double aligned to 8 bytes the offsets are 0 for f, 8 for d
    // and 16 for i.
    EXPECT_EQ(tree.Root().Children().Next().Next().ByteOffset(), offsetof(EveryBasicType, i));
}

TEST(GenerateTypeTree, DumpsOfSmallLayouts)
{
    Holder holder;
    TypeTree tree;
    GenerateTypeTreeForValue(holder, "Holder", tree);
    // Fixed sizes add up on the way to the root: 4 + 4 gives 8 for the container and again for its
    // holder.
    EXPECT_EQ(Dump(tree), "Base Type:Holder ByteSize:8 MetaFlag:0 (node index: 0)\n"
                          "\tsomecontainer Type:mycontainer ByteSize:8 MetaFlag:0 (node index: 1)\n"
                          "\t\tmyint Type:int ByteSize:4 MetaFlag:0 (node index: 2)\n"
                          "\t\tmyfloat Type:float ByteSize:4 MetaFlag:0 (node index: 3)\n");

    const TypeTree containers = Generate<Containers>("Containers");
    const std::string dump = Dump(containers);
    // A vector becomes a node of its own, an Array below it, and then size and data. The element
    // has a fixed 8 bytes, the vector none. Nothing below aligns, so the flags stay 0.
    EXPECT_NE(dump.find("\tpairs Type:vector ByteSize:-1 MetaFlag:0 (node index: 1)\n"
                        "\t\tArray Type:Array ByteSize:-1 MetaFlag:0 IsArray (node index: 2)\n"
                        "\t\t\tsize Type:int ByteSize:4 MetaFlag:0 (node index: 3)\n"
                        "\t\t\tdata Type:TwoInts ByteSize:8 MetaFlag:0 (node index: 4)\n"
                        "\t\t\t\ta Type:int ByteSize:4 MetaFlag:0 (node index: 5)\n"
                        "\t\t\t\tb Type:int ByteSize:4 MetaFlag:0 (node index: 6)\n"),
              std::string::npos)
        << dump;
    // Flags are printed in decimal: 32768 is 0x8000, the mark for an aligning child, and 16385 is
    // 0x4001. The size next to the string element keeps 0, because the mark goes to ancestors and
    // not to siblings.
    EXPECT_NE(dump.find("\tnames Type:vector ByteSize:-1 MetaFlag:32768 (node index: 7)\n"
                        "\t\tArray Type:Array ByteSize:-1 MetaFlag:32768 IsArray (node index: 8)\n"
                        "\t\t\tsize Type:int ByteSize:4 MetaFlag:0 (node index: 9)\n"
                        "\t\t\tdata Type:string ByteSize:-1 MetaFlag:32768 (node index: 10)\n"
                        "\t\t\t\tArray Type:Array ByteSize:-1 MetaFlag:16385 IsArray (node index: 11)\n"
                        "\t\t\t\t\tsize Type:int ByteSize:4 MetaFlag:1 (node index: 12)\n"
                        "\t\t\t\t\tdata Type:char ByteSize:1 MetaFlag:1 (node index: 13)\n"),
              std::string::npos)
        << dump;
    // A byte array aligns after its elements; a map's elements are pairs.
    EXPECT_NE(dump.find("\tbytes Type:vector ByteSize:-1 MetaFlag:32768"), std::string::npos) << dump;
    // Three tabs put the pair below the map's Array. Its second half is a string, hence the mark.
    EXPECT_NE(dump.find("\t\t\tdata Type:pair ByteSize:-1 MetaFlag:32768"), std::string::npos) << dump;
}

TEST(GenerateTypeTree, DebugIndicesVersionsAndRoundTrips)
{
    const TypeTree plain = Generate<WithDebug>("WithDebug");
    const TypeTree omitted = Generate<WithDebug>("WithDebug", kTransferOmitDebugIndices);
    EXPECT_EQ(plain.GetNode(2).m_Index, 2);
    // The three fields are numbered 1, 2, 3 without the flag and 1, -1, 2 with it: the debug field
    // gets no index and leaves no gap.
    EXPECT_EQ(omitted.GetNode(2).m_Index, -1);
    EXPECT_EQ(omitted.GetNode(3).m_Index, 2);
    EXPECT_EQ(plain.GetNode(0).m_Version, 3);
    // The nodes and their layout are the same in both trees, so only the comparison that includes
    // indices tells them apart.
    EXPECT_TRUE(IsStreamedBinaryCompatible(plain.Root(), omitted.Root()));
    EXPECT_FALSE(IsStreamedBinaryCompatibleAndIndices(plain.Root(), omitted.Root()));

    const TypeTree trees[] = {Generate<EveryBasicType>("EveryBasicType"), Generate<Containers>("Containers"),
                              plain};
    for (const TypeTree& tree : trees)
    {
        for (bool swap : {false, true})
        {
            dynamic_array<uint8_t> blob(kMemTempAlloc), recursive(kMemTempAlloc);
            WriteTypeTree(tree, blob, swap);
            WriteTypeTreeRecursive(tree, recursive, 9, swap);
            TypeTree fromBlob, fromRecursive;
            // ReadTypeTree advances the pointer it is given, so each encoding gets a cursor of its
            // own, and the end is computed from the buffer.
            const uint8_t* a = blob.data();
            const uint8_t* b = recursive.data();
            ASSERT_TRUE(ReadTypeTree(fromBlob, a, blob.data() + blob.size(), 22, swap));
            ASSERT_TRUE(ReadTypeTree(fromRecursive, b, recursive.data() + recursive.size(), 9, swap));
            EXPECT_TRUE(IsStreamedBinaryCompatibleAndIndices(tree.Root(), fromBlob.Root()));
            EXPECT_TRUE(IsStreamedBinaryCompatibleAndIndices(tree.Root(), fromRecursive.Root()));
            // The dump prints the whole meta flag, including bits that the compatibility test
            // passes over, so it catches losses the two checks above would miss.
            EXPECT_EQ(Dump(tree), Dump(fromBlob));
            EXPECT_EQ(Dump(tree), Dump(fromRecursive));
        }
    }
}
