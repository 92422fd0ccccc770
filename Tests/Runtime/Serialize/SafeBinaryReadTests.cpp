// Reading through stored type trees: identical layouts in both byte orders, schema evolution (added,
// removed, reordered, renamed and converted fields, containers on both paths), versions, and damaged
// counts in the data.
#include "Runtime/Serialize/SafeBinaryRead.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Serialize/GenerateTypeTreeTransfer.h"
#include "Runtime/Serialize/SafeBinaryReadRenames.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Tests/Runtime/BaseClasses/LogCapture.h"

namespace
{
// The text that the damaged-data tests look for in the log.
const char kCorrupted[] = "[Position out of bounds!]";

// Two ints and nothing of variable length, so as an array element it has a fixed stored size and
// can be reached by index.
struct Pair
{
    static const char* GetTypeString() { return "Pair"; }
    int a = 0, b = 0;
    bool operator==(const Pair&) const = default;
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
    }
};

// Covers scalars of each width and sign, text, nested containers, a map and an object reference,
// so that one round trip exercises them together.
struct Everything
{
    float f = 0;
    double d = 0;
    int i = 0;
    unsigned int u = 0;
    int64_t s64 = 0;
    uint64_t u64 = 0;
    int16_t s16 = 0;
    uint16_t u16 = 0;
    int8_t s8 = 0;
    uint8_t u8 = 0;
    char c = 0;
    bool b = false;
    ZeltaStr text;
    std::vector<int> ints;
    std::vector<Pair> pairs;
    std::vector<ZeltaStr> names;
    std::vector<std::vector<int16_t>> grid;
    std::map<int, ZeltaStr> lookup;
    PPtr<Object> reference;
    // Written out by hand because the reference is compared by its instance identifier; a new
    // field has to be added here as well as in Transfer, or its loss goes unnoticed.
    bool operator==(const Everything& o) const
    {
        return f == o.f && d == o.d && i == o.i && u == o.u && s64 == o.s64 && u64 == o.u64 && s16 == o.s16 &&
               u16 == o.u16 && s8 == o.s8 && u8 == o.u8 && c == o.c && b == o.b && text == o.text &&
               ints == o.ints && pairs == o.pairs && names == o.names && grid == o.grid &&
               lookup == o.lookup && reference.GetInstanceID() == o.reference.GetInstanceID();
    }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(f, "f");
        transfer.Transfer(d, "d");
        transfer.Transfer(i, "i");
        transfer.Transfer(u, "u");
        transfer.Transfer(s64, "s64");
        transfer.Transfer(u64, "u64");
        transfer.Transfer(s16, "s16");
        transfer.Transfer(u16, "u16");
        transfer.Transfer(s8, "s8");
        transfer.Transfer(u8, "u8");
        transfer.Transfer(c, "c");
        transfer.Transfer(b, "b");
        transfer.Align();
        transfer.Transfer(text, "text");
        transfer.Transfer(ints, "ints");
        transfer.Transfer(pairs, "pairs");
        transfer.Transfer(names, "names");
        transfer.Transfer(grid, "grid");
        transfer.Transfer(lookup, "lookup");
        transfer.Transfer(reference, "reference");
    }
};

// The values are picked to show a wrong width, sign or byte order: 60000 does not fit a signed
// 16-bit field, 200 does not fit a signed byte, and 1 << 63 needs the full unsigned 64 bits.
Everything MakeEverything()
{
    Everything e;
    e.f = 1.5f;
    e.d = -2.25;
    e.i = -7;
    e.u = 0xDEADBEEF;
    e.s64 = -(int64_t(1) << 40);
    e.u64 = uint64_t(1) << 63;
    e.s16 = -300;
    e.u16 = 60000;
    e.s8 = -5;
    e.u8 = 200;
    e.c = 'z';
    e.b = true;
    e.text = "hello";
    e.ints = {1, 2, 3};
    e.pairs = {{1, 2}, {3, 4}};
    e.names = {"a", "", "long name"};
    e.grid = {{1}, {}, {2, 3, 4}};
    e.lookup = {{1, "one"}, {2, "two"}};
    // No object of this identifier is needed, since the comparison looks at the number alone.
    e.reference.SetInstanceID(1234);
    return e;
}

// The layout as an older build wrote it.
struct OldLayout
{
    // The defaults in this struct are the stored data: tests write an instance as it is and expect
    // these values back.
    int m_Health = 100;
    float m_Speed = 2.5f;
    ZeltaStr m_Name = "old";
    int m_Removed = 9;
    uint8_t m_Level = 7;
    int m_Flag = 5;
    std::vector<int> m_Scores = {10, 20, 30};
    std::vector<Pair> m_Pairs = {{1, 2}, {3, 4}, {5, 6}};
    std::vector<ZeltaStr> m_Tags = {"x", "yy"};
    int m_OldName = 42;
    int m_Private = 11;
    template <class T>
    void Transfer(T& transfer)
    {
        // The version is stored with the layout. NewLayout declares 3, so its version queries see
        // this data as old.
        transfer.SetVersion(2);
        transfer.Transfer(m_Health, "m_Health");
        transfer.Transfer(m_Speed, "m_Speed");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Removed, "m_Removed");
        // One byte, followed by an Align that pads it to four. The offset worked out in
        // DamagedCountsAreRefused counts on this.
        transfer.Transfer(m_Level, "m_Level");
        transfer.Align();
        transfer.Transfer(m_Flag, "m_Flag");
        transfer.Transfer(m_Scores, "m_Scores");
        transfer.Transfer(m_Pairs, "m_Pairs");
        transfer.Transfer(m_Tags, "m_Tags");
        transfer.Transfer(m_OldName, "m_OldName");
        transfer.Transfer(m_Private, "m_Private");
    }
};

// Today's layout: fields reordered, retyped, renamed, added and removed.
struct NewLayout
{
    ZeltaStr m_Name;
    float m_Health = 0;
    double m_Speed = 0;
    int m_Level = 0;
    bool m_Flag = false;
    // Not zero, so the test can tell a default that was kept from a field that was cleared.
    int m_Added = 77;
    std::vector<float> m_Scores;
    std::vector<Pair> m_Pairs;
    std::vector<ZeltaStr> m_Tags;
    int m_NewName = 0;
    int m_Mine = 0;
    ZeltaStr m_Missing = "default";
    // These flags start out as the opposite of what reading the old layout should give, so a query
    // that never ran or always gave the starting answer fails the test.
    bool m_ReadMissing = true, m_ReadName = false;
    bool m_Current = true, m_Old2 = false, m_AtMost2 = false;
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(3);
        // The queries compare the stored version with the one just declared, so they have to come
        // after SetVersion.
        m_Current = transfer.IsCurrentVersion();
        m_Old2 = transfer.IsOldVersion(2);
        m_AtMost2 = transfer.IsVersionSmallerOrEqual(2);
        transfer.Transfer(m_Name, "m_Name");
        // The answer concerns the transfer directly before it, so it must be saved before the next
        // field is read.
        m_ReadName = transfer.DidReadLastProperty();
        transfer.Transfer(m_Health, "m_Health");
        transfer.Transfer(m_Speed, "m_Speed");
        transfer.Transfer(m_Level, "m_Level");
        transfer.Transfer(m_Flag, "m_Flag");
        transfer.Transfer(m_Added, "m_Added");
        transfer.Transfer(m_Scores, "m_Scores");
        transfer.Transfer(m_Pairs, "m_Pairs");
        transfer.Transfer(m_Tags, "m_Tags");
        transfer.Transfer(m_NewName, "m_NewName");
        transfer.Transfer(m_Mine, "m_Mine");
        transfer.Transfer(m_Missing, "m_Missing");
        m_ReadMissing = transfer.DidReadLastProperty();
    }
};

struct StoredInts
{
    // This is 2^32 + 5. Read into a uint8_t it keeps only the low byte, 5.
    uint64_t big = 0x1'0000'0005ull;
    int16_t negative = -2;
    bool flag = true;
    // The highest unsigned 16-bit value: widened with a sign by mistake, it would come back as -1.
    uint16_t id = 65535;
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(big, "big");
        transfer.Transfer(negative, "negative");
        transfer.Transfer(flag, "flag");
        transfer.Transfer(id, "id");
    }
};
// Has the same field names as StoredInts but other widths, so each field is found by name and then
// has to be converted.
struct ReadInts
{
    uint8_t big = 0;
    int64_t negative = 0;
    int flag = 0;
    int id = 0;
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(big, "big");
        transfer.Transfer(negative, "negative");
        transfer.Transfer(flag, "flag");
        transfer.Transfer(id, "id");
    }
};

// The bytes cannot be read without the tree that describes them, so the two travel together.
struct Stored
{
    TypeTree tree;
    dynamic_array<uint8_t> bytes{kMemTempAlloc};
};

// Builds the type tree from the value, then writes the same value through the same Transfer
// method, so that tree and bytes agree. The byte order is a template argument of the writer, hence
// one branch for each. The value is not const because that one Transfer method also serves for
// reading.
template <class T>
Stored Store(T& value, const char* className, bool swap)
{
    Stored stored;
    GenerateTypeTreeForValue(value, className, stored.tree);
    MemoryCacheWriter sink(stored.bytes);
    if (swap)
    {
        StreamedBinaryWrite<true> writer;
        writer.Init(kNoTransferInstructionFlags, BuildTargetSelection::InMemoryCopy()).InitWrite(sink);
        value.Transfer(writer);
        // Writing has to be completed before the bytes are used.
        EXPECT_TRUE(writer.GetCachedWriter().CompleteWriting());
    }
    else
    {
        StreamedBinaryWrite<false> writer;
        writer.Init(kNoTransferInstructionFlags, BuildTargetSelection::InMemoryCopy()).InitWrite(sink);
        value.Transfer(writer);
        EXPECT_TRUE(writer.GetCachedWriter().CompleteWriting());
    }
    return stored;
}

// Returns the end position the reader reports.
template <class T>
size_t SafeRead(const Stored& stored, T& value, const char* className, bool swap,
                const AllowNameConversions* renames = nullptr)
{
    // Reads straight from the stored bytes, so `stored` must outlive the reader.
    MemoryCacheReader source(stored.bytes);
    SafeBinaryRead reader;
    // The flag must match the byte order passed to Store; the test hands the same `swap` to both.
    reader.Init(stored.tree.Root(), source, 0, stored.bytes.size(),
                swap ? kTransferSwapEndian : kNoTransferInstructionFlags);
    // Has to be set before the root is transferred, since names are matched during that call. With
    // null, only the global renames apply.
    reader.SetAllowNameConversions(renames);
    reader.TransferRoot(value, className);
    return reader.GetCachedReader().End();
}

// Converters and global renames are shared by the whole process. Each test therefore starts with
// the converters installed and ends with them, and with its own renames, removed.
class SafeBinaryReadTest : public testing::Test
{
protected:
    void SetUp() override { InitializeStdConverters(); }
    void TearDown() override
    {
        // SchemaEvolution already calls this in its body, so here it may run a second time with
        // nothing left to remove.
        CleanupStdConverters();
        // Only the renames these tests register: the engine's classes keep theirs.
        RemoveAllowNameConversions("NewLayout");
        RemoveAllowNameConversions("NotARegisteredClass");
    }
};
} // namespace

TEST_F(SafeBinaryReadTest, SameLayoutReadsBackInBothByteOrders)
{
    for (bool swap : {false, true})
    {
        Everything written = MakeEverything();
        const Stored stored = Store(written, "Everything", swap);
        Everything read;
        LogCapture log;
        // An end position equal to the byte count means that the reader got through all the data
        // and not just the fields it needed.
        EXPECT_EQ(SafeRead(stored, read, "Everything", swap), stored.bytes.size());
        EXPECT_EQ(log.Text(), "");
        EXPECT_TRUE(read == written) << (swap ? "swapped" : "native");
    }
}

TEST_F(SafeBinaryReadTest, SchemaEvolution)
{
    // Renames are keyed by the class name given when reading, here "NewLayout", and not by the
    // name the data was stored under.
    RegisterAllowNameConversion("NewLayout", "m_OldName", "m_NewName");
    // This table applies only to readers it is handed to. Using it for m_Mine and the global table
    // for m_NewName shows that both are consulted.
    AllowNameConversions* own = CreateAllowNameConversions();
    own->Add("NewLayout", "m_Private", "m_Mine");
    for (bool swap : {false, true})
    {
        SCOPED_TRACE(swap ? "swapped" : "native");
        OldLayout old;
        old.m_Flag = 5;
        const Stored stored = Store(old, "OldLayout", swap);
        NewLayout read;
        LogCapture log;
        SafeRead(stored, read, "NewLayout", swap, own);
        EXPECT_EQ(log.Text(), "");
        EXPECT_EQ(read.m_Name, "old");
        EXPECT_TRUE(read.m_ReadName);
        EXPECT_EQ(read.m_Health, 100.0f);                           // int -> float
        EXPECT_EQ(read.m_Speed, 2.5);                               // float -> double
        EXPECT_EQ(read.m_Level, 7);                                 // UInt8 -> int
        EXPECT_TRUE(read.m_Flag);                                   // int 5 -> bool
        EXPECT_EQ(read.m_Added, 77);                                // not stored: keeps its default
        EXPECT_EQ(read.m_Scores, (std::vector<float>{10, 20, 30})); // element by element
        EXPECT_EQ(read.m_Pairs, old.m_Pairs); // fixed-size elements at start + index * size
        EXPECT_EQ(read.m_Tags, old.m_Tags);   // variable-size elements walked
        EXPECT_EQ(read.m_NewName, 42);        // global rename
        EXPECT_EQ(read.m_Mine, 11);           // the reader's own rename
        EXPECT_EQ(read.m_Missing, "default");
        EXPECT_FALSE(read.m_ReadMissing);
        EXPECT_FALSE(read.m_Current);
        EXPECT_TRUE(read.m_Old2);
        EXPECT_TRUE(read.m_AtMost2);
    }
    // The table belongs to the test. It is freed only after the loop, when the readers that
    // pointed to it are gone.
    DestroyAllowNameConversions(own);

    // Without renames or converters, renamed and retyped fields keep their values.
    CleanupStdConverters();
    // From here on neither the global rename nor the private table is available, and the read
    // below passes no table.
    RemoveAllowNameConversions("NewLayout");
    OldLayout old;
    const Stored stored = Store(old, "OldLayout", false);
    NewLayout read;
    SafeRead(stored, read, "NewLayout", false);
    // An int is stored where a float is wanted. With no converter the field is skipped and keeps
    // its initial 0 instead of taking the raw bits.
    EXPECT_EQ(read.m_Health, 0.0f);
    EXPECT_EQ(read.m_NewName, 0);
    // The container takes the stored count; elements that cannot be converted keep their defaults.
    EXPECT_EQ(read.m_Scores, (std::vector<float>{0, 0, 0}));
    // The type and name of this field are unchanged, so it needs neither a converter nor a rename.
    EXPECT_EQ(read.m_Name, "old");
}

TEST_F(SafeBinaryReadTest, IntegerConversionTable)
{
    for (bool swap : {false, true})
    {
        StoredInts written;
        const Stored stored = Store(written, "Ints", swap);
        ReadInts read;
        SafeRead(stored, read, "Ints", swap);
        EXPECT_EQ(read.big, 5);
        // A negative 16-bit value must keep its sign when widened to 64 bits.
        EXPECT_EQ(read.negative, -2);
        EXPECT_EQ(read.flag, 1);
        EXPECT_EQ(read.id, 65535);
    }
    // Converters are found by a pair of type names, and not every pair of integer names has one:
    // this lookup gives null, while "int" with "Type*" does have an entry.
    EXPECT_EQ(SafeBinaryRead::FindConverter("SInt64", "int"), nullptr);
    EXPECT_NE(SafeBinaryRead::FindConverter("int", "Type*"), nullptr);
}

TEST_F(SafeBinaryReadTest, RenameTablesCopyTheirNames)
{
    // The fault this guards against: a table that keeps the caller's pointers reads freed text.
    char type[16], oldName[16], newName[16];
    std::strcpy(type, "NewLayout");
    std::strcpy(oldName, "m_OldName");
    std::strcpy(newName, "m_NewName");
    RegisterAllowNameConversion(type, oldName, newName);
    std::memset(oldName, 'x', sizeof(oldName) - 1);
    std::memset(newName, 'y', sizeof(newName) - 1);
    // Mind the order of the arguments: registering takes the old name and then the new one, this
    // query the new name first. The two checks that follow show that both the old name and the
    // class have to match.
    EXPECT_TRUE(IsGlobalNameConversionAllowed("NewLayout", "m_NewName", "m_OldName"));
    EXPECT_FALSE(IsGlobalNameConversionAllowed("NewLayout", "m_NewName", "m_Other"));
    EXPECT_FALSE(IsGlobalNameConversionAllowed("Other", "m_NewName", "m_OldName"));
    // A class that is not registered still gets the rename under its own name.
    RegisterAllowNameConversionInDerivedTypes("NotARegisteredClass", "a", "b");
    // Registered as "a" to "b", so the query names "b" first.
    EXPECT_TRUE(IsGlobalNameConversionAllowed("NotARegisteredClass", "b", "a"));
}

TEST_F(SafeBinaryReadTest, RootNameMismatchAssertsAndReads)
{
    OldLayout old;
    Stored stored = Store(old, "OldLayout", false);
    // Only the name in the tree changes. The bytes and the child nodes stay as they were, which is
    // why the fields can still be found.
    stored.tree.AssignNameString(stored.tree.Root(), "NotBase");
    NewLayout read;
    LogCapture log;
    SafeRead(stored, read, "NewLayout", false);
    // The log is searched for the text of the failed condition, so rewording that condition means
    // changing this line too.
    EXPECT_TRUE(log.Contains("name != m_OldBaseType.Name()"));
    EXPECT_EQ(read.m_Name, "old");
}

// Counts in the data that cannot be true: reported as corruption, nothing sized by them.
TEST_F(SafeBinaryReadTest, DamagedCountsAreRefused)
{
    struct Case
    {
        const char* what;
        uint32_t count;
    };
    // As signed 32-bit numbers these are the lowest negative value and the highest positive one.
    // The third is just one more than the three elements stored, which only a check against the
    // remaining bytes can catch.
    const Case cases[] = {{"negative", 0x80000000u}, {"huge", 0x7FFFFFFFu}, {"one too many", 4u}};
    for (const Case& c : cases)
    {
        OldLayout old;
        Stored stored = Store(old, "OldLayout", false);
        // m_Scores' count follows m_Health, m_Speed, m_Name (4 + 3 bytes, aligned), m_Removed,
        // m_Level (aligned) and m_Flag.
        const size_t at = 4 + 4 + 8 + 4 + 4 + 4;
        // The offset adds up to 28. The count is copied out and compared first, so a change to
        // OldLayout stops the test here instead of damaging some other field.
        uint32_t stored3;
        std::memcpy(&stored3, stored.bytes.data() + at, 4);
        ASSERT_EQ(stored3, 3u);
        // Replaces the count alone. For a count of 4 the data must also be cut, to 28 + 4 + 12 =
        // 44 bytes, because otherwise the bytes of m_Pairs would pass for a fourth element.
        std::memcpy(stored.bytes.data() + at, &c.count, 4);
        // Cut the data right after the scores so that four elements do not fit.
        if (c.count == 4)
            stored.bytes.resize_uninitialized(at + 4 + 12);
        NewLayout read;
        // A recognisable content: if it survives, the container was neither resized nor cleared
        // for the bad count.
        read.m_Scores = {-1};
        LogCapture log;
        SafeRead(stored, read, "NewLayout", false);
        EXPECT_TRUE(log.Contains(kCorrupted)) << c.what;
        EXPECT_EQ(read.m_Scores, (std::vector<float>{-1})) << c.what;
        // Fields after the damaged array cannot be found by walking over it.
        EXPECT_EQ(read.m_NewName, 0) << c.what;
        // m_Name is stored before the damaged array, so it can still be reached and read.
        EXPECT_EQ(read.m_Name, "old") << c.what;
    }
}

TEST_F(SafeBinaryReadTest, WalkStopsAtTheRangeEnd)
{
    OldLayout old;
    const Stored stored = Store(old, "OldLayout", false);
    MemoryCacheReader source(stored.bytes);
    SafeBinaryRead reader;
    // Only the first 8 bytes are in range: walking over m_Name runs past it.
    reader.Init(stored.tree.Root(), source, 0, 8, kNoTransferInstructionFlags);
    // Walk moves this position along as it passes over nodes, so it starts at the beginning of the
    // data.
    size_t position = 0;
    LogCapture log;
    EXPECT_FALSE(reader.Walk(stored.tree.Root(), position));
    EXPECT_TRUE(log.Contains(kCorrupted));
    // The same tree and bytes with the full range: the failure above came from the limit of 8 and
    // not from the data.
    SafeBinaryRead full;
    full.Init(stored.tree.Root(), source, 0, stored.bytes.size(), kNoTransferInstructionFlags);
    // The walk that failed may have moved the position, so it is set back first.
    position = 0;
    EXPECT_TRUE(full.Walk(stored.tree.Root(), position));
    // A walk that steps over each field with its padding ends exactly at the last byte; a wrong
    // size or a missed alignment would show up as a difference here.
    EXPECT_EQ(position, stored.bytes.size());
}
