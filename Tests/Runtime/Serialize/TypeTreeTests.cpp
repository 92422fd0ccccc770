// The tree in memory: the common string block, building and navigating, copying subtrees, the
// compatibility test, the dump and the naming helpers.
#include "Runtime/Serialize/TypeTree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Serialize/TypeTreeCommonStrings.h"
#include "Runtime/Serialize/TypeTreeQueries.h"
#include "Tests/Runtime/Serialize/TypeTreeTestSupport.h"

// Exercises the type tree in memory, from the shared string block through building and walking to
// copying, comparing and printing. Nodes lie in one array in pre-order, children behind their
// parent, and their levels express the hierarchy. A name or type is an offset, into the common
// block when the flag bit is set and otherwise into the tree's own buffer. Adding a child in the
// middle shifts the nodes behind it, so an index taken earlier may then mean another node.
TEST(TypeTreeCommonStrings, BlockHasTheStoredOffsets)
{
    const CommonStringTable& table = GetCommonStringTable();
    ASSERT_EQ(table.size, 1051u);
    int count = 0;
    // Hops from terminator to terminator, so a string split or merged by mistake changes the count
    // even if the total size is right. Entries follow one another without gaps: "AABB" takes 5
    // bytes and "AnimationClip" starts at 5. "Gradient" starts at 1042 and, with its terminator,
    // fills the block up to 1051.
    for (uint32_t at = 0; at < table.size; at += uint32_t(std::strlen(table.buffer + at)) + 1)
        ++count;
    EXPECT_EQ(count, 100);
    const struct
    {
        const char* text;
        uint32_t offset;
    } cases[] = {{"AABB", 0}, {"AnimationClip", 5}, {"int", 222}, {"string", 840}, {"Gradient", 1042}};
    for (const auto& c : cases)
    {
        EXPECT_STREQ(table.buffer + c.offset, c.text);
        // Compares addresses, not text: the lookup must return the pooled string itself.
        EXPECT_EQ(FindCommonString(c.text), table.buffer + c.offset) << c.text;
    }
    EXPECT_EQ(FindCommonString("Gradien"), nullptr);
    EXPECT_EQ(FindCommonString("MyOwnType"), nullptr);
    std::string copy = "int";
    // Membership goes by address. The same three letters in a std::string lie outside the block
    // and don't count until FindCommonString has exchanged them for the pooled copy.
    EXPECT_FALSE(IsCommonString(copy.c_str()));
    EXPECT_TRUE(IsCommonString(FindCommonString(copy.c_str())));
    // 1051 is the size of the block and so the first offset past its end.
    EXPECT_EQ(GetCommonStringAt(1051), nullptr);
}

// A new tree already holds its root, whose name and type stay null until they are assigned. Its
// byte size and index both start at -1.
TEST(TypeTree, NewTreeHasOneDefaultRoot)
{
    TypeTree tree;
    ASSERT_EQ(tree.GetNodeCount(), 1u);
    const TypeTreeNode& root = tree.GetNode(0);
    EXPECT_EQ(root.m_Version, 1);
    EXPECT_EQ(root.m_Level, 0);
    EXPECT_EQ(root.m_ByteSize, -1);
    EXPECT_EQ(root.m_Index, -1);
    EXPECT_EQ(root.m_MetaFlag, 0u);
    const TypeTreeIterator it = tree.Root();
    EXPECT_TRUE(it.Type().IsNull());
    EXPECT_TRUE(it.Name().IsNull());
    EXPECT_TRUE(it.Father().IsNull());
    EXPECT_TRUE(it.Children().IsNull());
    EXPECT_TRUE(it.Next().IsNull());
    // Last looks among siblings, so for a root it returns the node itself and not null.
    EXPECT_EQ(it.Last(), it);
    EXPECT_EQ(it.ByteOffset(), kTypeTreeNoByteOffset);
    // A null iterator may still be asked for its father, which is null again. GetNode then gives a
    // null pointer, which a caller has to test before use.
    EXPECT_TRUE(TypeTreeIterator().Father().IsNull());
    EXPECT_EQ(TypeTreeIterator().GetNode(), nullptr);
}

TEST(TypeTree, NavigationFollowsLevels)
{
    const TypeTree tree = MakeSampleTree();
    const TypeTreeIterator root = tree.Root();
    const TypeTreeIterator count = root.Children();
    EXPECT_EQ(count.Name(), "m_Count");
    EXPECT_TRUE(count.IsBasicDataType());
    const TypeTreeIterator name = count.Next().Next();
    EXPECT_EQ(name.Name(), "m_Name");
    EXPECT_FALSE(name.IsBasicDataType());
    // A string is laid out like a container: m_Name holds an Array, whose children are size and
    // data.
    EXPECT_EQ(name.Children().Children().Next().Name(), "data");
    EXPECT_EQ(name.Children().Children().Father(), name.Children());
    EXPECT_EQ(count.Last().Name(), "m_Table");
    EXPECT_EQ(root.Children().Last().Father(), root);
    EXPECT_EQ(GetTypeChildrenCount(root), 5);
    // Goes through the Array to its data node, so the vector of vectors answers "vector". A plain
    // int has no element type and gives null.
    EXPECT_EQ(GetContainerElementType(count.Last()).Type(), "vector");
    EXPECT_TRUE(GetContainerElementType(count).IsNull());
}

TEST(TypeTree, StringsUseTheCommonBlockThenReuseLocalOnes)
{
    TypeTree tree;
    const size_t a = AddTestNode(tree, 0, "m_Health", "int", 4);
    const size_t b = AddTestNode(tree, 0, "m_Health", "MyStruct", 4);
    const size_t c = AddTestNode(tree, 0, "m_Name", "MyStruct", 4);
    EXPECT_EQ(tree.GetNode(a).m_TypeStrOffset, kCommonStringFlag | 222);
    EXPECT_EQ(tree.GetNode(c).m_NameStrOffset & kCommonStringFlag, kCommonStringFlag);
    // The first local string lands at offset 0 without the flag, and the second node of that name
    // reuses it.
    EXPECT_EQ(tree.GetNode(a).m_NameStrOffset, 0u);
    EXPECT_EQ(tree.GetNode(b).m_NameStrOffset, 0u);
    EXPECT_EQ(tree.GetNode(b).m_TypeStrOffset, tree.GetNode(c).m_TypeStrOffset);
    // Two local strings of 8 characters and their terminators make 18 bytes; "m_Name" and "int"
    // come from the common block and add nothing.
    EXPECT_EQ(tree.GetStringBuffer().size(), std::strlen("m_Health") + std::strlen("MyStruct") + 2);
    // Assigning from the tree's own buffer must not read freed memory when the buffer grows.
    const TypeTreeIterator d = tree.AddChild(size_t(0));
    tree.AssignNameString(d, TypeTreeIterator(&tree, a).Name().c_str() + 2);
    EXPECT_EQ(TypeTreeIterator(&tree, d.GetIndex()).Name(), "Health");
}

TEST(TypeTree, AddChildInsertsAfterTheParentsSubtree)
{
    TypeTree tree;
    const size_t first = AddTestNode(tree, 0, "first", "int", 4);
    AddTestNode(tree, 0, "second", "int", 4);
    // Node 2 is "second" at this point; the insertion below moves it to 3.
    tree.AssignByteOffset(TypeTreeIterator(&tree, 2), 40);
    const size_t inner = AddTestNode(tree, first, "inner", "int", 4);
    EXPECT_EQ(inner, 2u);
    EXPECT_EQ(tree.Root().Children().Next().Name(), "second");
    EXPECT_EQ(TypeTreeIterator(&tree, 3).ByteOffset(), 40u); // the offset moved with its node
    EXPECT_EQ(TypeTreeIterator(&tree, 2).ByteOffset(), kTypeTreeNoByteOffset);
    EXPECT_TRUE(tree.AddChild(size_t(99)).IsNull());
    // Level 0 would make a second root. The last node, "second", is at level 1, so level 3 would
    // have no parent at level 2, while level 2 itself is allowed.
    EXPECT_TRUE(tree.AppendNode(0).IsNull());
    EXPECT_TRUE(tree.AppendNode(3).IsNull());
    EXPECT_FALSE(tree.AppendNode(2).IsNull());
}

TEST(TypeTree, LevelsStopAtTheStorableDepth)
{
    TypeTree tree;
    size_t parent = 0;
    // The root at level 0 and 255 nested children use up the levels that fit into a byte. One more
    // is refused and not wrapped round to 0.
    for (int level = 1; level <= kTypeTreeMaxLevel; ++level)
        parent = tree.AddChild(parent).GetIndex();
    EXPECT_EQ(tree.GetNode(parent).m_Level, 255);
    EXPECT_TRUE(tree.AddChild(parent).IsNull());
}

TEST(TypeTree, AppendChildrenCopiesSubtreesWithStrings)
{
    const TypeTree sample = MakeSampleTree();
    TypeTree copy;
    SetTestRoot(copy, "Copy");
    const size_t holder = AddTestNode(copy, 0, "m_Holder", "Holder", -1);
    // Only what lies below the sample's root is copied, hence five children under the holder. A
    // local string offset means nothing in another tree, so the copy has to bring the text along.
    ASSERT_TRUE(copy.AppendChildren(TypeTreeIterator(&copy, holder), sample.Root()));
    EXPECT_EQ(GetTypeChildrenCount(TypeTreeIterator(&copy, holder)), 5);
    EXPECT_TRUE(IsStreamedBinaryCompatible(TypeTreeIterator(&copy, holder).Children().Last(),
                                           sample.Root().Children().Last()));
    TypeTree range;
    // Two siblings from the sample, as whole subtrees, then into the same tree again.
    ASSERT_TRUE(range.AppendChildrenRange(range.Root(), sample.Root().Children().Next().Next(),
                                          sample.Root().Children().Last(), true));
    // The end of the range is exclusive: starting at m_Name and stopping at m_Table copies m_Name
    // and m_Target.
    EXPECT_EQ(GetTypeChildrenCount(range.Root()), 2);
    EXPECT_EQ(range.Root().Children().Next().Type(), "PPtr<Transform>");
    // A null end means up to the last sibling. Source and target are the same tree here, so the
    // copy must not run on into its own output: two children become four, no more.
    ASSERT_TRUE(range.AppendChildrenRange(range.Root(), range.Root().Children(), TypeTreeIterator(), true));
    EXPECT_EQ(GetTypeChildrenCount(range.Root()), 4);
    EXPECT_EQ(range.Root().Children().Last().Children().Next().Name(), "m_PathID");
}

TEST(TypeTree, CompatibilityComparesLayoutNotOtherFlags)
{
    const TypeTree base = MakeSampleTree();
    struct Case
    {
        const char* what;
        void (*change)(TypeTree&);
        bool compatible;
    };
    // Size, version, name, type, the shape of the tree and the align-after bit 0x4000 all count as
    // layout. Meta bit 0x1 does not, so setting it keeps the trees compatible.
    const Case cases[] = {
        {"identical", [](TypeTree&) {}, true},
        {"other meta bit", [](TypeTree& t) { t.GetNodeForWrite(1).m_MetaFlag |= 0x1; }, true},
        {"byte size", [](TypeTree& t) { t.GetNodeForWrite(1).m_ByteSize = 8; }, false},
        {"version", [](TypeTree& t) { t.GetNodeForWrite(2).m_Version = 4; }, false},
        {"name", [](TypeTree& t) { t.AssignNameString(TypeTreeIterator(&t, 1), "m_Total"); }, false},
        {"type", [](TypeTree& t) { t.AssignTypeString(TypeTreeIterator(&t, 1), "unsigned int"); }, false},
        {"align after", [](TypeTree& t) { t.GetNodeForWrite(1).m_MetaFlag |= 0x4000; }, false},
        {"extra child", [](TypeTree& t) { AddTestNode(t, 0, "m_New", "int", 4); }, false},
        {"child moved down", [](TypeTree& t) { AddTestNode(t, 1, "m_Sub", "int", 4); }, false},
    };
    for (const Case& c : cases)
    {
        TypeTree changed = base;
        c.change(changed);
        EXPECT_EQ(IsStreamedBinaryCompatible(base.Root(), changed.Root()), c.compatible) << c.what;
        // Asked in both directions, because the surplus child may be on either side.
        EXPECT_EQ(IsStreamedBinaryCompatible(changed.Root(), base.Root()), c.compatible) << c.what;
    }
    TypeTree renumbered = base;
    renumbered.GetNodeForWrite(3).m_Index = 77;
    EXPECT_TRUE(IsStreamedBinaryCompatible(base.Root(), renumbered.Root()));
    EXPECT_FALSE(IsStreamedBinaryCompatibleAndIndices(base.Root(), renumbered.Root()));
    EXPECT_TRUE(IsStreamedBinaryCompatibleAndIndices(base.Root(), base.Root()));
    // A local copy of a common name (the "int" inside the local "xint") equals the pooled one.
    TypeTree pooled;
    AddTestNode(pooled, 0, "xint", "int", 4);
    TypeTree local = pooled;
    // Offset 1 without the common flag skips the "x" of "xint" in the local buffer. The pooled
    // tree has the flag and 222 instead, so comparing offsets alone would call equal types
    // different.
    local.GetNodeForWrite(1).m_TypeStrOffset = 1;
    EXPECT_EQ(std::string(TypeTreeIterator(&local, 1).Type().c_str()), "int");
    EXPECT_TRUE(IsStreamedBinaryCompatible(local.Root(), pooled.Root()));
}

TEST(TypeTree, DumpPrintsOneLinePerNode)
{
    TypeTree tree;
    SetTestRoot(tree, "Thing");
    // Numbers just the root, the only node so far; the nodes added later get their indices by
    // hand.
    NumberTestNodes(tree);
    const size_t myint = AddTestNode(tree, 0, "myint", "int", 4);
    tree.GetNodeForWrite(myint).m_Index = 1;
    const size_t list = AddTestNode(tree, 0, "list", "vector", -1, 0x8000);
    const size_t array = AddTestNode(tree, list, "Array", "Array", -1, 0x8000, true);
    tree.GetNodeForWrite(list).m_Index = 2;
    tree.GetNodeForWrite(array).m_Index = 3;
    // Each level adds one tab, meta flags print in decimal (0x8000 as 32768), and IsArray appears
    // just on the array node.
    EXPECT_EQ(std::string(tree.DumpToString().c_str()),
              "Base Type:Thing ByteSize:-1 MetaFlag:0 (node index: 0)\n"
              "\tmyint Type:int ByteSize:4 MetaFlag:0 (node index: 1)\n"
              "\tlist Type:vector ByteSize:-1 MetaFlag:32768 (node index: 2)\n"
              "\t\tArray Type:Array ByteSize:-1 MetaFlag:32768 IsArray "
              "(node index: 3)\n");
}

TEST(TypeTree, NamingHelpers)
{
    // The $ decides which of the two helpers answers; the other returns an empty string. A type
    // that is no PPtr, or that stops after the opening bracket, gives an empty string too.
    EXPECT_EQ(ExtractPPtrClassName("PPtr<Transform>"), "Transform");
    EXPECT_EQ(ExtractPPtrClassName("PPtr<$MyScript>"), "");
    EXPECT_EQ(ExtractPPtrClassName("vector"), "");
    EXPECT_EQ(ExtractPPtrClassName("PPtr<"), "");
    EXPECT_EQ(ExtractMonoPPtrClassName("PPtr<$MyScript>"), "MyScript");
    EXPECT_EQ(ExtractMonoPPtrClassName("PPtr<Transform>"), "");
    // The result is the position of the dot, 7, or the full length, 8, when there is none. Either
    // way it is the length of the first part.
    EXPECT_EQ(FindTypeTreeSeperator("m_Shape.m_Radius"), 7u);
    EXPECT_EQ(FindTypeTreeSeperator("m_Radius"), 8u);
    const TypeTree tree = MakeSampleTree();
    // The path runs from the root down to the node, each step written as name(type), and ends with
    // a space.
    EXPECT_EQ(GetTypePath(tree.Root().Children().Last().Children()),
              "Base(SampleLayout) -> m_Table(vector) -> Array(Array) ");
}
