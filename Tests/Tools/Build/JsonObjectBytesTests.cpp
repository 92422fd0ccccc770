// The builder's JSON field reader against the engine's own streamed reader: a layout with every kind
// of field is written from JSON and read back into the C++ value it describes, and values that do
// not fit their field are refused with the field's path.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/GenerateTypeTreeTransfer.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"
#include "Tools/Build/JsonObjectBytes.h"

namespace
{
// Checks a JSON-to-bytes writer by reading its output back with the engine's binary reader. The
// fixture's SetUp derives a type tree from a default Record and stores that record's serialized
// bytes. Write parses the JSON, has WriteObjectBytesFromJson lay it over those bytes with
// FixedResolver answering references, then streams the result into a Record. The tests compare
// that Record field by field, or the error text when the JSON is refused. The tree and the default
// bytes must come from the same Transfer method and the same flags, or the writer would walk the
// bytes with a wrong layout.
struct Inner
{
    int32_t m_Count = 5;
    ZeltaStr m_Label = "inner";
    static const char* GetTypeString() { return "Inner"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Count, "m_Count");
        transfer.Transfer(m_Label, "m_Label");
    }
};

// Transfer is the single description of the layout: it builds the type tree, writes the default
// bytes and reads the result back. A field added here takes part only once it is also in Transfer,
// and its order there is its order in the bytes. The initial values are the defaults that the
// tests expect for fields the JSON leaves out.
struct Record
{
    ZeltaStr m_Name = "default";
    bool m_Flag = true;
    int8_t m_Small = -2;
    uint16_t m_Short = 7;
    uint32_t m_Unsigned = 9;
    int64_t m_Long = -5;
    float m_Float = 0.5f;
    double m_Double = 0.25;
    Vector3f m_Vector = Vector3f(1, 2, 3);
    // One default element lets a test tell an element laid over existing data from one that the
    // JSON adds.
    std::vector<Inner> m_Inners = std::vector<Inner>(1);
    std::vector<uint8_t> m_Bytes = {1, 2, 3};
    std::map<ZeltaStr, float> m_Table = {{"a", 1.0f}};
    PPtr<Object> m_Reference;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Flag, "m_Flag");
        transfer.Transfer(m_Small, "m_Small");
        // The flag and the small integer take one byte each, so padding is needed before the
        // fields that follow. The tree, the default bytes and the reader all pass through this
        // call, which keeps their offsets in step.
        transfer.Align();
        transfer.Transfer(m_Short, "m_Short");
        transfer.Transfer(m_Unsigned, "m_Unsigned");
        transfer.Transfer(m_Long, "m_Long");
        transfer.Transfer(m_Float, "m_Float");
        transfer.Transfer(m_Double, "m_Double");
        transfer.Transfer(m_Vector, "m_Vector");
        transfer.Transfer(m_Inners, "m_Inners");
        transfer.Transfer(m_Bytes, "m_Bytes");
        transfer.Transfer(m_Table, "m_Table");
        transfer.Transfer(m_Reference, "m_Reference");
    }
};

// Knows a single object, "Target" of class "Object", and refuses other names and classes, so a
// test can tell a resolved reference from a failed one without a real project.
class FixedResolver : public JsonReferenceResolver
{
public:
    bool Resolve(const char* pptrClass, const char* text, int32_t& fileID, int64_t& pathID,
                 ZeltaStr& error) override
    {
        if (std::string(text) != "Target" || std::string(pptrClass) != "Object")
        {
            // For "Nobody" this gives "nothing named 'Nobody' of class Object". The error table
            // expects the same text with the field's path in front.
            error = ZeltaStr("nothing named '") + text + "' of class " + pptrClass;
            return false;
        }
        // The file ID 2 is what the reference test sees again as the instance ID; the path ID 77
        // is not compared.
        fileID = 2;
        pathID = 77;
        return true;
    }
};

class JsonObjectBytesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelForTests(); // the reference's type name is its class's registered name
        Record defaults;
        // The same flag is passed to the writer below. With persistent IDs a reference is
        // described by m_FileID and m_PathID, the two names the JSON may give for it.
        GenerateTypeTreeForValue(defaults, "Record", m_Tree, kTransferPersistentIDs);
        MemoryCacheWriter sink(m_Defaults);
        StreamedBinaryWrite<false> transfer;
        CachedWriter& writer = transfer.Init(kTransferPersistentIDs, BuildTargetSelection::InMemoryCopy());
        writer.InitWrite(sink);
        defaults.Transfer(transfer);
        // The write has to be completed before m_Defaults is used. A failure here is fatal in
        // SetUp, so the test body does not run on partial defaults.
        ASSERT_TRUE(writer.CompleteWriting());
    }

    // Writes from `json` over the defaults; on success reads the bytes back with the engine's reader.
    bool Write(const char* json, Record& out, ZeltaStr& error)
    {
        rapidjson::Document document;
        // A parse error here means a mistake in the test's own JSON. It is an EXPECT because the
        // ASSERT macros return without a value and cannot be used in a function returning bool.
        EXPECT_FALSE(document.Parse(json).HasParseError()) << json;
        dynamic_array<uint8_t> bytes;
        FixedResolver resolver;
        // Each call starts again from m_Defaults, so nothing carries over from an earlier Write.
        // On refusal the function returns before reading, and `out` stays as it was.
        if (!WriteObjectBytesFromJson(m_Tree, m_Defaults.data(), m_Defaults.size(), &document, &resolver,
                                      bytes, error))
            return false;
        MemoryCacheReader source(bytes);
        StreamedBinaryRead<false> transfer;
        // Without persistent IDs the reference reads back as its stored file ID.
        CachedReader& reader = transfer.Init(kNoTransferInstructionFlags);
        reader.InitRead(source, 0, bytes.size());
        out.Transfer(transfer);
        // The reader must end exactly at the last byte. A field written too long or too short
        // shows up here even if the values happen to look right.
        EXPECT_EQ(reader.End(), bytes.size());
        return true;
    }

    TypeTree m_Tree;
    dynamic_array<uint8_t> m_Defaults;
};

TEST_F(JsonObjectBytesTest, EveryKindOfFieldReadsBackAsWritten)
{
    Record out;
    ZeltaStr error;
    // The integers sit at or next to the limits of their types: -128 is the lowest int8_t, 65535
    // and 4294967295 are the highest 16-bit and 32-bit unsigned values, and the long is one above
    // the lowest int64_t.
    ASSERT_TRUE(Write(R"({"m_Name": "named", "m_Flag": false, "m_Small": -128, "m_Short": 65535,
                          "m_Unsigned": 4294967295, "m_Long": -9223372036854775807, "m_Float": 1.25, "m_Double": 1e300,
                          "m_Vector": [4, 5, 6],
                          "m_Inners": [{"m_Count": 8}, {"m_Count": 9, "m_Label": "second"}],
                          "m_Bytes": [250, 251, 252, 253, 254],
                          "m_Table": {"b": 2.5, "c": 3.5}})",
                      out, error))
        << error;
    EXPECT_EQ(out.m_Name, "named");
    EXPECT_FALSE(out.m_Flag);
    EXPECT_EQ(out.m_Small, -128);
    EXPECT_EQ(out.m_Short, 65535);
    EXPECT_EQ(out.m_Unsigned, 4294967295u);
    EXPECT_EQ(out.m_Long, -9223372036854775807);
    EXPECT_EQ(out.m_Float, 1.25f);
    // 1e300 is far beyond the range of a float, so it survives only if the value stays a double
    // all the way.
    EXPECT_EQ(out.m_Double, 1e300);
    EXPECT_EQ(out.m_Vector, Vector3f(4, 5, 6));
    ASSERT_EQ(out.m_Inners.size(), 2u);
    // The first element exists in the defaults and keeps its label; the second is new and complete.
    EXPECT_EQ(out.m_Inners[0].m_Count, 8);
    EXPECT_EQ(out.m_Inners[0].m_Label, "inner");
    EXPECT_EQ(out.m_Inners[1].m_Label, "second");
    // Five bytes replace the three defaults, so the array's length comes from the JSON and not
    // from the default data.
    EXPECT_EQ(out.m_Bytes, (std::vector<uint8_t>{250, 251, 252, 253, 254}));
    // The default entry "a" is gone: a map given in the JSON replaces the default map and is not
    // merged with it.
    EXPECT_EQ(out.m_Table, (std::map<ZeltaStr, float>{{"b", 2.5f}, {"c", 3.5f}}));

    // Left out, everything keeps its default; alignment after the odd-sized fields still holds.
    Record defaults;
    // An object may name some of a struct's fields, here y alone, while x and z keep 1 and 3.
    // `out` still holds the first write's values, so the defaults checked below must come from the
    // bytes just read.
    ASSERT_TRUE(Write(R"({"m_Vector": {"y": 20}})", out, error)) << error;
    EXPECT_EQ(out.m_Name, "default");
    EXPECT_EQ(out.m_Vector, Vector3f(1, 20, 3));
    EXPECT_EQ(out.m_Bytes, defaults.m_Bytes);
    EXPECT_EQ(out.m_Table, defaults.m_Table);
    EXPECT_EQ(out.m_Inners[0].m_Label, "inner");
}

TEST_F(JsonObjectBytesTest, ReferencesResolveByNameOrStoredIdentifiers)
{
    Record out;
    ZeltaStr error;
    ASSERT_TRUE(Write(R"({"m_Reference": "Target"})", out, error)) << error;
    EXPECT_EQ(out.m_Reference.GetInstanceID(), 2);
    // Stored identifiers are taken as given. The 3 cannot come from FixedResolver, which only ever
    // answers 2.
    ASSERT_TRUE(Write(R"({"m_Reference": {"m_FileID": 3, "m_PathID": 1}})", out, error)) << error;
    EXPECT_EQ(out.m_Reference.GetInstanceID(), 3);
    ASSERT_TRUE(Write(R"({"m_Reference": null})", out, error)) << error;
    EXPECT_EQ(out.m_Reference.GetInstanceID(), 0);
}

TEST_F(JsonObjectBytesTest, ValuesThatDoNotFitNameTheirField)
{
    // Paths join struct fields and map keys with a dot and show array elements by index. In `[{},
    // {"m_Count": 1}]` the empty first element passes because the defaults hold an element 0;
    // element 1 has no default behind it, so its missing label is refused as m_Inners[1].m_Label.
    // The 128 for m_Small is one above the int8_t maximum.
    const struct
    {
        const char* json;
        const char* error;
    } kCases[] = {
        {R"({"m_Nmae": 1})", "m_Nmae: unknown field"},
        {R"({"m_Vector": {"w": 1}})", "m_Vector.w: unknown field"},
        {R"({"m_Flag": 1})", "m_Flag: expected true or false, found a number"},
        {R"({"m_Small": 128})", "m_Small: the number does not fit the field"},
        {R"({"m_Unsigned": -1})", "m_Unsigned: expected a whole number of at least 0"},
        {R"({"m_Long": 1.5})", "m_Long: expected a whole number, found a number that is not one"},
        {R"({"m_Float": "1"})", "m_Float: expected a number, found a string"},
        {R"({"m_Name": 3})", "m_Name: expected a string, found a number"},
        {R"({"m_Vector": [1, 2]})", "m_Vector: the array has fewer values than the struct has fields"},
        {R"({"m_Vector": [1, 2, 3, 4]})", "m_Vector: the array has more values than the struct has fields"},
        {R"({"m_Inners": {"m_Count": 1}})", "m_Inners: expected an array, found an object"},
        {R"({"m_Inners": [{}, {"m_Count": 1}]})", "m_Inners[1].m_Label: not given"},
        {R"({"m_Table": {"z": "high"}})", "m_Table.z: expected a number, found a string"},
        {R"({"m_Reference": "Nobody"})", "m_Reference: nothing named 'Nobody'"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.json);
        Record out;
        ZeltaStr error;
        EXPECT_FALSE(Write(c.json, out, error));
        // rfind with position 0 can match only at the start, so this tests for a prefix. The
        // message may go on after the expected text, as the resolver's does with the class name.
        EXPECT_EQ(std::string(error.c_str()).rfind(c.error, 0), 0u) << error.c_str();
    }
}
} // namespace
