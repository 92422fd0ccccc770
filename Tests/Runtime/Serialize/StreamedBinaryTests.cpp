// The streamed binary encoding byte for byte, in both byte orders, and how the reader treats
// damaged counts and flags.
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "Runtime/BaseClasses/ImmediatePtr.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/PersistentIDConversion.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Tests/Runtime/BaseClasses/LogCapture.h"

namespace
{
// The expected encoding as units: each basic value is one unit, reversed as a whole by the swapping
// variants; padding is a run of single zero bytes.
using Units = std::vector<Bytes>;

Bytes Concatenate(const Units& units, bool swapped)
{
    Bytes bytes;
    for (Bytes unit : units)
    {
        if (swapped)
            std::reverse(unit.begin(), unit.end());
        bytes.insert(bytes.end(), unit.begin(), unit.end());
    }
    return bytes;
}

Bytes Int32(int32_t value)
{
    Bytes bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

struct Blob
{
    unsigned size = 0;
    uint8_t data[6] = {};
    static const char* GetTypeString() { return "Blob"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferTypeless(&size, "m_Data");
        transfer.TransferTypelessData(size, data);
    }
};

struct Record
{
    uint8_t flag = 7;
    ZeltaStr text = "xy";
    static const char* GetTypeString() { return "Record"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(flag, "flag");
        transfer.Align();
        transfer.Transfer(text, "text");
    }
};

struct Three
{
    int32_t a = -1, b = -1, c = -1;
    static const char* GetTypeString() { return "Three"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
        transfer.Transfer(c, "c");
    }
};

// Writes `value` with both writers, compares with the units, reads both encodings back and checks
// that the value read writes the same bytes again.
template <class T>
void ExpectGolden(const char* name, T value, const Units& units)
{
    SCOPED_TRACE(name);
    const Bytes little = Concatenate(units, false);
    const Bytes big = Concatenate(units, true);
    EXPECT_EQ(WriteValue<false>(value), little);
    EXPECT_EQ(WriteValue<true>(value), big);

    T fromLittle{};
    ReadResult result = ReadValue<false>(little, fromLittle);
    EXPECT_FALSE(result.outOfBounds);
    EXPECT_EQ(result.end, little.size());
    EXPECT_EQ(WriteValue<false>(fromLittle), little);

    T fromBig{};
    result = ReadValue<true>(big, fromBig);
    EXPECT_FALSE(result.outOfBounds);
    EXPECT_EQ(result.end, big.size());
    EXPECT_EQ(WriteValue<false>(fromBig), little);
}
} // namespace

TEST(StreamedBinary, GoldenBytesOfEveryBasicTypeAndContainer)
{
    ExpectGolden("bool", true, {{1}});
    ExpectGolden("SInt8", int8_t(-2), {{0xFE}});
    ExpectGolden("UInt8", uint8_t(0xAB), {{0xAB}});
    ExpectGolden("char", 'A', {{0x41}});
    ExpectGolden("SInt16", int16_t(0x0102), {{0x02, 0x01}});
    ExpectGolden("UInt16", uint16_t(0xFEDC), {{0xDC, 0xFE}});
    ExpectGolden("int", int32_t(0x01020304), {{4, 3, 2, 1}});
    ExpectGolden("unsigned int", uint32_t(0xA0B0C0D0), {{0xD0, 0xC0, 0xB0, 0xA0}});
    ExpectGolden("float", 1.0f, {{0, 0, 0x80, 0x3F}});
    ExpectGolden("SInt64", int64_t(0x0102030405060708), {{8, 7, 6, 5, 4, 3, 2, 1}});
    ExpectGolden("UInt64", uint64_t(0xF0E0D0C0B0A09080), {{0x80, 0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0, 0xF0}});
    ExpectGolden("double", -2.0, {{0, 0, 0, 0, 0, 0, 0, 0xC0}});
    ExpectGolden("Vector3f", Vector3f(1, 2, 3), {{0, 0, 0x80, 0x3F}, {0, 0, 0, 0x40}, {0, 0, 0x40, 0x40}});

    // Strings and 1-byte containers align after their elements; wider elements do not.
    ExpectGolden("string", ZeltaStr("abc"), {Int32(3), {'a'}, {'b'}, {'c'}, {0}});
    ExpectGolden("empty string", ZeltaStr(), {Int32(0)});
    ExpectGolden("aligned string", ZeltaStr("abcd"), {Int32(4), {'a'}, {'b'}, {'c'}, {'d'}});
    ExpectGolden("vector<UInt8>", std::vector<uint8_t>{1, 2}, {Int32(2), {1}, {2}, {0}, {0}});
    ExpectGolden("dynamic_array<bool>", dynamic_array<bool>{true, false, true},
                 {Int32(3), {1}, {0}, {1}, {0}});
    ExpectGolden("vector<int>", std::vector<int32_t>{1, -1}, {Int32(1 + 1), Int32(1), Int32(-1)});
    ExpectGolden("vector<SInt16>", std::vector<int16_t>{0x0102}, {Int32(1), {2, 1}});
    ExpectGolden("vector<string>", std::vector<ZeltaStr>{"a", ""},
                 {Int32(2), Int32(1), {'a'}, {0}, {0}, {0}, Int32(0)});
    ExpectGolden("set<int>", std::set<int32_t>{7, 3}, {Int32(2), Int32(3), Int32(7)});
    ExpectGolden("map<int,UInt16>", std::map<int32_t, uint16_t>{{5, 0x0102}, {1, 0x0304}},
                 {Int32(2), Int32(1), {4, 3}, Int32(5), {2, 1}});
    ExpectGolden("pair<UInt8,float>", std::pair<uint8_t, float>(9, 1.0f), {{9}, {0, 0, 0x80, 0x3F}});

    // A reference without persistent identifiers: the instance identifier, then path 0.
    ExpectGolden("PPtr", PPtr<Object>(-12), {Int32(-12), {0, 0, 0, 0, 0, 0, 0, 0}});

    StreamingInfo info;
    info.offset = 0x10;
    info.size = 0x20;
    info.path = "ab";
    ExpectGolden("StreamingInfo", info, {Int32(0x10), Int32(0x20), Int32(2), {'a'}, {'b'}, {0}, {0}});

    Blob blob;
    blob.size = 5;
    for (int i = 0; i < 5; ++i)
        blob.data[i] = uint8_t(i + 1);
    ExpectGolden("typeless data", blob, {Int32(5), {1}, {2}, {3}, {4}, {5}, {0}, {0}, {0}});
    ExpectGolden("empty typeless data does not align", Blob(), {Int32(0)});
}

TEST(StreamedBinary, AlignmentIsOnTheAbsolutePosition)
{
    // One byte, then a string: the string's padding is computed from the start of the stream.
    Record record;
    ExpectGolden("aligned record", record, {{7}, {0}, {0}, {0}, Int32(2), {'x'}, {'y'}, {0}, {0}});
}

TEST(StreamedBinary, StoredBoolBytesAboveOneReadAsTrue)
{
    for (uint8_t stored : {uint8_t(1), uint8_t(2), uint8_t(0x80), uint8_t(0xFF)})
    {
        bool value = false;
        ReadValue<false>(Bytes{stored}, value);
        // Written back it must be a valid bool, that is exactly 1.
        EXPECT_EQ(WriteValue<false>(value), Bytes{1}) << int(stored);
        dynamic_array<bool> values;
        ReadValue<false>(Bytes{1, 0, 0, 0, stored, 0, 0, 0}, values);
        ASSERT_EQ(values.size(), 1u);
        EXPECT_EQ(WriteValue<false>(values), (Bytes{1, 0, 0, 0, 1, 0, 0, 0})) << int(stored);
    }
}

namespace
{
// A class with no fields: any number of them is stored in nothing.
struct NoFields
{
    static constexpr size_t kMinimumSerializedSize = 0;
    static const char* GetTypeString() { return "NoFields"; }
    template <class TransferFunction>
    void Transfer(TransferFunction&)
    {
    }
};
} // namespace

TEST(StreamedBinary, ImpossibleCountsAreRefusedBeforeSizing)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        std::function<size_t(const Bytes&)> read;
    };
    auto readFloats = [](const Bytes& bytes)
    {
        std::vector<float> values;
        ReadValue<false>(bytes, values);
        return values.size();
    };
    auto readString = [](const Bytes& bytes)
    {
        ZeltaStr text("unchanged");
        ReadValue<false>(bytes, text);
        return text.size();
    };
    auto readStrings = [](const Bytes& bytes)
    {
        std::vector<ZeltaStr> values;
        ReadValue<false>(bytes, values);
        return values.size();
    };
    auto readTypeless = [](const Bytes& bytes)
    {
        Blob blob;
        ReadValue<false>(bytes, blob);
        return size_t(blob.size);
    };
    auto readEmpties = [](const Bytes& bytes)
    {
        std::vector<NoFields> values;
        ReadValue<false>(bytes, values);
        return values.size();
    };
    const Case cases[] = {
        {"negative vector count", Int32(-1), readFloats},
        // Elements that take no bytes are bounded by the memory they would take.
        {"empty elements beyond the memory bound", Int32(0x7FFFFFFF), readEmpties},
        {"count above what remains", Int32(0x40000000), readFloats},
        {"count times element size above what remains", {2, 0, 0, 0, 0, 0, 0, 0}, readFloats},
        {"negative string count", Int32(INT32_MIN), readString},
        {"string count one past the end", {3, 0, 0, 0, 'a', 'b'}, readString},
        // Each string needs at least its 4-byte count.
        {"strings that cannot all have counts", {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, readStrings},
        {"typeless size above what remains", {9, 0, 0, 0, 1, 2, 3}, readTypeless},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_EQ(c.read(c.bytes), 0u);
        EXPECT_EQ(log.Count("[Position out of bounds!]"), 1u);
    }
    // Exactly what remains is fine.
    std::vector<float> values;
    const ReadResult result = ReadValue<false>({2, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0x40}, values);
    EXPECT_FALSE(result.outOfBounds);
    EXPECT_EQ(values, (std::vector<float>{1.0f, 2.0f}));
    // More elements that take no bytes than bytes remain: all of them are there.
    std::vector<NoFields> empties;
    const ReadResult emptyResult = ReadValue<false>(Int32(1000), empties);
    EXPECT_FALSE(emptyResult.outOfBounds);
    EXPECT_EQ(empties.size(), 1000u);
}

TEST(StreamedBinary, ReadingPastTheRangeYieldsZerosAndLogsOnce)
{
    Three three;
    LogCapture log;
    const ReadResult result = ReadValue<false>({5, 0, 0, 0, 6, 0}, three);
    EXPECT_TRUE(result.outOfBounds);
    EXPECT_EQ(three.a, 5);
    EXPECT_EQ(three.b, 0);
    EXPECT_EQ(three.c, 0);
    EXPECT_EQ(result.end, 4u);
    EXPECT_EQ(log.Count("The file 'MemoryStream' is corrupted! Remove it and launch zelta again!\n[Position "
                        "out of bounds!]"),
              1u);
}

namespace
{
class OffsetConverter : public PersistentIDConverter
{
public:
    int32_t LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& local) override
    {
        return int32_t(local.localSerializedFileIndex * 1000 + local.localIdentifierInFile);
    }
    LocalSerializedObjectIdentifier InstanceIDToLocalSerializedObjectIdentifier(int32_t instanceID) override
    {
        LocalSerializedObjectIdentifier local;
        local.localSerializedFileIndex = instanceID / 1000;
        local.localIdentifierInFile = instanceID % 1000;
        return local;
    }
};
} // namespace

TEST(StreamedBinary, PersistentReferencesTravelAsFileAndPathIdentifiers)
{
    OffsetConverter converter;
    SetPersistentIDConverter(&converter);
    PPtr<Object> reference(2042);
    const Bytes expected = {2, 0, 0, 0, 42, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(WriteValue<false>(reference, kTransferPersistentIDs), expected);
    PPtr<Object> read;
    ReadValue<false>(expected, read, kTransferPersistentIDs);
    EXPECT_EQ(read.GetInstanceID(), 2042);
    // The null reference needs no converter either way.
    PPtr<Object> null;
    EXPECT_EQ(WriteValue<true>(null, kTransferPersistentIDs), Bytes(12, 0));
    SetPersistentIDConverter(nullptr);
}

// Reference elements read their old value before taking the stored one: growing an array for reading
// must initialise them, or a reused array's stale capacity is taken for a pointer.
TEST(StreamedBinary, ReadReferenceArraysStartFromInitialisedElements)
{
    dynamic_array<ImmediatePtr<Object>> stored(2, kMemTest);
    const Bytes bytes = WriteValue<false>(stored);
    dynamic_array<ImmediatePtr<Object>> read;
    read.reserve(8);
    std::memset(static_cast<void*>(read.data()), 0xAB, 8 * sizeof(ImmediatePtr<Object>));
    const ReadResult result = ReadValue<false>(bytes, read);
    EXPECT_FALSE(result.outOfBounds);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].Get(), nullptr);
    EXPECT_EQ(read[1].Get(), nullptr);
}
