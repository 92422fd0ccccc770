// Which managed fields are stored, their byte forms, round trips through every transfer kind, safe
// reading of changed classes and damaged data.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "Runtime/BaseClasses/ObjectQueries.h"
#include "Runtime/BaseClasses/PersistentObjectLoader.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/Serialization/SerializationCache.h"
#include "Runtime/Scripting/ScriptingThreadAttach.h"
#include "Runtime/Serialize/PersistentIDConversion.h"
#include "Runtime/Serialize/SafeBinaryReadRenames.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Tests/Runtime/Mono/Serialization/SerializationTestSupport.h"

namespace
{
// A Describe() text with its null string element as read back: "".
std::string NullStringAsEmpty(std::string text)
{
    const size_t at = text.find("[a,null,");
    if (at != std::string::npos)
        text.replace(at, 8, "[a,,");
    return text;
}

struct TypeTreeOf
{
    explicit TypeTreeOf(const char* className) : instance(NewFixture(className))
    {
        DescribeFields(instance, tree);
    }
    MonoObject* instance;
    TypeTree tree;
};

TEST(ManagedSerialization, FieldSelectionRules)
{
    struct Case
    {
        const char* className;
        std::vector<std::string> stored;
    };
    const Case cases[] = {
        // Statics, consts, read-only, not-serialized, private without the attribute, dictionaries,
        // delegates and their collections, 64-bit enums, unmarked and abstract classes, collections of
        // collections, plain objects and property backing fields are all left out.
        {"Selection", {"storedPublic", "storedPrivate", "storedSelfReferenceHolder"}},
        {"PrivateByClass", {"storedA", "storedB"}},
        // Base class fields first.
        {"DerivedFields", {"first", "second"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className);
        LogCapture log;
        TypeTreeOf described(c.className);
        EXPECT_EQ(ChildNames(described.tree.Root()), c.stored);
        if (std::string(c.className) == "Selection")
        {
            EXPECT_TRUE(
                log.Contains("Unsupported enum type 'HugeEnum' used for field 'huge' in class 'Selection'"))
                << log.Text();
            // A class's field of its own type is left out.
            EXPECT_EQ(ChildNames(FindChild(described.tree.Root(), "storedSelfReferenceHolder")),
                      std::vector<std::string>{"x"});
        }
    }
}

TEST(ManagedSerialization, DepthLimitWarnsOnceAndDropsDeeperLevels)
{
    MonoClass* klass = SerializationFixtureClass("DeepHolder");
    MonoScriptCache* cache = FindOrCreateMonoScriptCache(klass, kScriptCacheFromClass, 0, 0);
    LogCapture log;
    MonoObject* instance = NewFixture("DeepHolder");
    TypeTree tree;
    DescribeFields(instance, tree, cache);
    const Bytes bytes = WriteFields(instance, cache);
    const std::string text = log.Text();
    cache->Release();

    EXPECT_EQ(log.Count("Serialization depth limit 7 exceeded at '"), 1u) << text;
    EXPECT_NE(text.find("Serialization hierarchy:\n8: Deep8.next"), std::string::npos) << text;
    EXPECT_NE(text.find("0: DeepHolder.chain"), std::string::npos) << text;
    // chain (Deep1) -> ... -> Deep8 keeps only its value: the class and collection at depth 8 go.
    TypeTreeIterator node = tree.Root();
    for (int level = 1; level <= 8; ++level)
        node = FindChild(node, level == 1 ? "chain" : "next");
    ASSERT_FALSE(node.IsNull());
    EXPECT_EQ(ChildNames(node), std::vector<std::string>{"v"});
    // Eight nested values of 4 bytes each.
    EXPECT_EQ(bytes.size(), 8u * 4u);
}

TEST(ManagedSerialization, GoldenBytes)
{
    struct Case
    {
        const char* className;
        Bytes expected;
    };
    const Case cases[] = {
        // bool is one byte, with nothing to align what follows.
        {"BoolThenInt", {1, 4, 3, 2, 1}},
        // An int[] and a List<int> with the same contents store the same bytes.
        {"ArrayOfInts", {2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}},
        {"ListOfInts", {2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}},
        // Null collections are empty, a null string is "", a null class is a default instance.
        {"NullHolders", {0, 0, 0, 0, 0,   0,   0,   0,   0,   0, 0, 0, 3, 0, 0, 0,
                         5, 0, 0, 0, 'i', 'n', 'n', 'e', 'r', 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className);
        MonoObject* instance = NewFixture(c.className);
        EXPECT_EQ(WriteFields(instance), c.expected);
    }
    // Writing left the null class field holding the default instance it wrote.
    MonoObject* holder = NewFixture("NullHolders");
    WriteFields(holder);
    EXPECT_NE(GetFieldValue<MonoObject*>(holder, "inner"), nullptr);
}

TEST(ManagedSerialization, NullsReadBackAsEmptyValues)
{
    const Bytes bytes = WriteFields(NewFixture("NullHolders"));
    MonoObject* read = NewFixture("NullHolders");
    const ReadResult result = ReadFields(bytes, read);
    EXPECT_FALSE(result.outOfBounds);
    EXPECT_EQ(result.end, bytes.size());
    MonoArray* array = GetFieldValue<MonoArray*>(read, "array");
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(mono_array_length(array), 0u);
    MonoObject* list = GetFieldValue<MonoObject*>(read, "list");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(GetFieldValue<int32_t>(list, "_size"), 0);
    EXPECT_EQ(GetStringField(read, "text"), "");
    MonoObject* inner = GetFieldValue<MonoObject*>(read, "inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(GetFieldValue<int32_t>(inner, "value"), 3);
}

// Every field kind through the streamed writer and readers (both byte orders) and the safe reader.
TEST(ManagedSerialization, RoundTripsEveryFieldKind)
{
    InitializeStdConverters();
    MonoClass* klass = SerializationFixtureClass("AllKinds");
    MonoScriptCache* cache = FindOrCreateMonoScriptCache(klass, kScriptCacheFromClass, 0, 0);
    MonoObject* original = NewFixture("AllKinds");
    CallMethod(original, "Fill");
    // What writing does to the original (a null string stays null; the null element becomes a
    // default instance) is what the reads must give.
    const Bytes bytes = WriteFields(original, cache);
    const std::string expected = CallString(original, "Describe");
    EXPECT_NE(expected.find("|gr\xc3\xbc\xc3\x9f \xe4\xb8\x96\xe7\x95\x8c|"), std::string::npos) << expected;

    const MonoScriptCache* queueSources[] = {nullptr, cache};
    for (const MonoScriptCache* queues : queueSources)
    {
        SCOPED_TRACE(queues != nullptr ? "cached queues" : "temporary queues");
        MonoObject* read = NewFixture("AllKinds");
        const ReadResult result = ReadFields(bytes, read, queues);
        EXPECT_FALSE(result.outOfBounds);
        EXPECT_EQ(result.end, bytes.size());
        // The null string element reads back as "".
        EXPECT_EQ(CallString(read, "Describe"), NullStringAsEmpty(expected));
    }
    {
        SCOPED_TRACE("swapped byte order");
        MonoObject* copy = NewFixture("AllKinds");
        CallMethod(copy, "Fill");
        const Bytes swapped = WriteFields<true>(copy);
        EXPECT_EQ(swapped.size(), bytes.size());
        EXPECT_NE(swapped, bytes);
        MonoObject* read = NewFixture("AllKinds");
        EXPECT_FALSE(ReadFields<true>(swapped, read).outOfBounds);
        EXPECT_EQ(CallString(read, "Describe"), NullStringAsEmpty(CallString(copy, "Describe")));
    }
    {
        SCOPED_TRACE("safe read through the type tree");
        TypeTree tree;
        DescribeFields(original, tree, cache);
        dynamic_array<uint8_t> data = ToArray(bytes);
        MemoryCacheReader source(data);
        SafeBinaryRead reader;
        reader.Init(tree.Root(), source, 0, data.size(), kNoTransferInstructionFlags);
        MonoObject* read = NewFixture("AllKinds");
        ScriptFields fields = FieldsOf(read, cache);
        reader.TransferRoot(fields, "AllKinds");
        EXPECT_FALSE(reader.GetCachedReader().IsOutOfBounds());
        EXPECT_EQ(CallString(read, "Describe"), NullStringAsEmpty(expected));
    }
    cache->Release();
    CleanupStdConverters();
}

TEST(ManagedSerialization, TypeTreeOfFieldKinds)
{
    LogCapture log;
    TypeTreeOf described("AllKinds");
    const TypeTreeIterator root = described.tree.Root();
    struct Case
    {
        const char* field;
        const char* type;
        int byteSize;
        uint32_t metaFlags;
    };
    const Case cases[] = {
        {"flag", "UInt8", 1, kTreatIntegerValueAsBoolean},
        {"letter", "UInt16", 2, kCharPropertyMask},
        {"s8", "SInt8", 1, 0},
        {"u16", "UInt16", 2, 0},
        {"s32", "int", 4, 0},
        {"u32", "unsigned int", 4, 0},
        {"s64", "SInt64", 8, 0},
        {"u64", "UInt64", 8, 0},
        {"f64", "double", 8, 0},
        {"ascii", "string", -1, 0},
        // Enums are their underlying type.
        {"small", "UInt8", 1, 0},
        {"plain", "int", 4, 0},
        {"ints", "vector", -1, 0},
        {"inner", "Inner", -1, 0},
        {"pair", "Pair", 6, 0},
        {"reference", "PPtr<$VudoRuvoviroz>", 12, 0},
        {"references", "vector", -1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.field);
        const TypeTreeIterator node = FindChild(root, c.field);
        ASSERT_FALSE(node.IsNull());
        EXPECT_STREQ(node.Type().c_str(), c.type);
        EXPECT_EQ(node.GetNode()->m_ByteSize, c.byteSize);
        EXPECT_EQ(node.GetNode()->m_MetaFlag & c.metaFlags, c.metaFlags);
    }
    // Containers: vector -> Array -> size, data; a reference element names its class.
    const TypeTreeIterator array = FindChild(FindChild(root, "references"), "Array");
    EXPECT_EQ(ChildNames(array), (std::vector<std::string>{"size", "data"}));
    EXPECT_STREQ(FindChild(array, "data").Type().c_str(), "PPtr<$Object>");
    EXPECT_EQ(ChildNames(FindChild(root, "inner")), (std::vector<std::string>{"value", "label"}));
    EXPECT_EQ(ChildNames(FindChild(FindChild(FindChild(root, "inners"), "Array"), "data")),
              (std::vector<std::string>{"value", "label"}));
}

// Data written by an older version of a script reads into the new one by name: added fields keep
// their constructor values, removed ones are passed over, renamed ones are found by their old name
// and retyped ones are converted.
TEST(ManagedSerialization, SafeReadOfChangedLayout)
{
    InitializeStdConverters();
    MonoObject* before = NewFixture("LayoutBefore");
    TypeTree tree;
    DescribeFields(before, tree);
    dynamic_array<uint8_t> data = ToArray(WriteFields(before));
    MemoryCacheReader source(data);
    SafeBinaryRead reader;
    reader.Init(tree.Root(), source, 0, data.size(), kNoTransferInstructionFlags);
    MonoObject* after = NewFixture("LayoutAfter");
    ScriptFields fields = FieldsOf(after);
    reader.TransferRoot(fields, "LayoutAfter");
    EXPECT_FALSE(reader.GetCachedReader().IsOutOfBounds());
    EXPECT_EQ(GetFieldValue<int32_t>(after, "kept"), 11);
    EXPECT_EQ(GetFieldValue<int32_t>(after, "added"), 99);
    EXPECT_EQ(GetFieldValue<int32_t>(after, "newName"), 13);
    EXPECT_EQ(GetFieldValue<float>(after, "retyped"), 14.0f);
    MonoObject* inner = GetFieldValue<MonoObject*>(after, "inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(GetFieldValue<int32_t>(inner, "value"), 15);
    EXPECT_EQ(GetStringField(inner, "label"), "before");
    CleanupStdConverters();
}

TEST(ManagedSerialization, SerializationCallbacks)
{
    MonoObject* instance = NewFixture("Callbacks");
    const Bytes bytes = WriteFields(instance);
    // OnBeforeSerialize ran before the fields were taken.
    EXPECT_EQ(GetFieldValue<int32_t>(instance, "before"), 1);
    EXPECT_EQ(bytes, (Bytes{10, 0, 0, 0}));
    TypeTree tree;
    DescribeFields(instance, tree);
    EXPECT_EQ(GetFieldValue<int32_t>(instance, "before"), 1);
    EXPECT_EQ(GetFieldValue<int32_t>(instance, "after"), 0);
    MonoObject* read = NewFixture("Callbacks");
    ReadFields(bytes, read);
    EXPECT_EQ(GetFieldValue<int32_t>(read, "stored"), 10);
    EXPECT_EQ(GetFieldValue<int32_t>(read, "after"), 1);
    EXPECT_EQ(GetFieldValue<int32_t>(read, "before"), 0);
}

// Damaged data: counts and lengths from the bytes are checked before anything is sized by them; the
// reader reports the damage and the fields are left empty rather than huge.
TEST(ManagedSerialization, MalformedDataIsRejected)
{
    struct Case
    {
        const char* name;
        const char* className;
        Bytes bytes;
        const char* collectionField; // must read back with at most this many elements
        size_t maxElements;
    };
    const Case cases[] = {
        {"negative count", "ArrayOfInts", {0xFF, 0xFF, 0xFF, 0xFF}, "values", 0},
        {"count beyond the data", "ArrayOfInts", {0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0}, "values", 0},
        {"list count beyond the data", "ListOfInts", {0x00, 0x00, 0x00, 0x40}, "values", 0},
        {"truncated elements", "ArrayOfInts", {3, 0, 0, 0, 1, 0, 0, 0}, "values", 3},
        // NullHolders: array, list, text, inner, then a List<Inner> whose count is far too large.
        {"class elements beyond the data",
         "NullHolders",
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x0F},
         "inners",
         0},
        {"negative class element count",
         "NullHolders",
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF},
         "inners",
         0},
        {"string length beyond the data",
         "NullHolders",
         {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F},
         nullptr,
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        MonoObject* read = NewFixture(c.className);
        const ReadResult result = ReadFields(c.bytes, read);
        EXPECT_TRUE(result.outOfBounds);
        if (c.collectionField == nullptr)
        {
            EXPECT_EQ(GetStringField(read, "text"), "");
            continue;
        }
        MonoObject* collection = GetFieldValue<MonoObject*>(read, c.collectionField);
        ASSERT_NE(collection, nullptr);
        const bool isList =
            mono_class_get_field_from_name(mono_object_get_class(collection), "_size") != nullptr;
        const size_t count = isList ? size_t(GetFieldValue<int32_t>(collection, "_size"))
                                    : mono_array_length(reinterpret_cast<MonoArray*>(collection));
        EXPECT_LE(count, c.maxElements);
    }
    {
        // Each byte that starts no well-formed sequence (a cut sequence, an overlong form, a surrogate)
        // stands as U+FFFD; the bytes around it are kept.
        SCOPED_TRACE("bytes that are not UTF-8");
        MonoObject* read = NewFixture("NullHolders");
        const Bytes bytes = {0,    0,   0,    0, 0, 0, 0, 0, 9, 0, 0, 0, 0xC3, '(', 0xC0, 0x80, 0xED, 0xA0,
                             0x80, 'z', 0xF0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0,    0,   0,    0,    0,    0};
        EXPECT_FALSE(ReadFields(bytes, read).outOfBounds);
        const std::string replacement = "\xEF\xBF\xBD";
        EXPECT_EQ(GetStringField(read, "text"), replacement + "(" + replacement + replacement + replacement +
                                                    replacement + replacement + "z" + replacement);
    }
}

TEST(ManagedSerialization, CachedQueuesAreBuiltOnce)
{
    static int s_BuilderCalls = 0;
    const SerializationCacheBuilder builder = [](MonoClass*, CachedSerializationData& data, bool&)
    {
        ++s_BuilderCalls;
        EXPECT_EQ(data.count, 5);
    };
    RegisterSerializationCacheBuilder(builder);
    s_BuilderCalls = 0;
    MonoScriptCache* cache =
        FindOrCreateMonoScriptCache(SerializationFixtureClass("TenFields"), kScriptCacheFromClass, 0, 0);
    bool warned = false;
    const SerializationCommandQueue* read =
        FindCommandsInCache(cache, {kTransferKindStreamedRead, 0}, warned);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->commands.size(), 10u);
    EXPECT_EQ(FindCommandsInCache(cache, {kTransferKindStreamedRead, 0}, warned), read);
    for (const TransferRequestSignature signature : {TransferRequestSignature{kTransferKindStreamedWrite, 0},
                                                     TransferRequestSignature{kTransferKindTypeTree, 0},
                                                     TransferRequestSignature{kTransferKindSafeRead, 0}})
        EXPECT_EQ(FindCommandsInCache(cache, signature, warned)->commands.size(), 10u);
    // The reference walk visits nothing in a class without references.
    EXPECT_EQ(FindCommandsInCache(cache, {kTransferKindRemapPPtr, kSignatureReferencesOnly}, warned)
                  ->commands.size(),
              0u);
    // The swapped streams are not cached: their transfers build a temporary queue.
    EXPECT_EQ(FindCommandsInCache(cache, {kTransferKindStreamedReadSwapped, 0}, warned), nullptr);
    EXPECT_EQ(s_BuilderCalls, 1);
    EXPECT_FALSE(warned);
    UnregisterSerializationCacheBuilder(builder);
    cache->Release();

    // In a class with references the walk keeps only the reference field and the list of references:
    // nested classes and structs without references leave no commands.
    MonoScriptCache* withReferences =
        FindOrCreateMonoScriptCache(SerializationFixtureClass("AllKinds"), kScriptCacheFromClass, 0, 0);
    const SerializationCommandQueue* walk =
        FindCommandsInCache(withReferences, {kTransferKindRemapPPtr, kSignatureReferencesOnly}, warned);
    ASSERT_NE(walk, nullptr);
    ASSERT_EQ(walk->commands.size(), 2u);
    EXPECT_STREQ(walk->commands[0].name, "reference");
    EXPECT_STREQ(walk->commands[1].name, "references");
    withReferences->Release();
}
} // namespace

namespace
{
TEST(ManagedSerialization, EngineStructsAreTheirNativeTwins)
{
    MonoObject* original = NewFixture("EngineStructs");
    CallMethod(original, "Fill");
    const Bytes bytes = WriteFields(original);
    // 8 + 12 + 16 + 16 + 64 + 16 + 24 + 16 + 4 + 4, then two arrays: 4 + 2 * 12 and 4 + 16.
    EXPECT_EQ(bytes.size(), 180u + 28u + 20u);
    // Bit for bit: the Vector3 (3, 4, 5) after the Vector2.
    const float v3[3] = {3, 4, 5};
    EXPECT_EQ(std::memcmp(bytes.data() + 8, v3, sizeof(v3)), 0);
    MonoObject* read = NewFixture("EngineStructs");
    EXPECT_FALSE(ReadFields(bytes, read).outOfBounds);
    void* arguments[] = {read};
    EXPECT_TRUE(*static_cast<bool*>(mono_object_unbox(CallMethod(original, "SameAs", arguments, 1))));

    TypeTree tree;
    DescribeFields(original, tree);
    struct Case
    {
        const char* field;
        const char* type;
    };
    const Case cases[] = {
        {"v3", "Vector3f"},     {"rotation", "Quaternionf"}, {"matrix", "Matrix4x4f"}, {"bounds", "AABB"},
        {"color", "ColorRGBA"}, {"color32", "ColorRGBA"},    {"mask", "BitField"},     {"rect", "Rectf"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.field);
        EXPECT_STREQ(FindChild(tree.Root(), c.field).Type().c_str(), c.type);
    }
    EXPECT_STREQ(FindChild(FindChild(FindChild(tree.Root(), "points"), "Array"), "data").Type().c_str(),
                 "Vector3f");
}

class RemapByTable : public GenerateIDFunctor
{
public:
    RemapByTable(int32_t from, int32_t to) : m_From(from), m_To(to) {}
    int32_t GenerateInstanceID(int32_t oldInstanceID, TransferMetaFlags) override
    {
        ++visits;
        return oldInstanceID == m_From ? m_To : oldInstanceID;
    }
    int visits = 0;

private:
    int32_t m_From;
    int32_t m_To;
};

// Object references travel as instance identifiers: writing takes the wrapper's object, reading
// gives a wrapper of the object, and the reference walk rewrites them.
TEST(ManagedSerialization, ObjectReferences)
{
    MonoScript* first = CreateObjectFromCode<MonoScript>(kAwakeDefault);
    MonoScript* second = CreateObjectFromCode<MonoScript>(kAwakeDefault);
    MonoObject* wrapper = mono_object_new(mono_domain_get(), GetCoreScriptingClasses().object);
    BindScriptingObject(wrapper, *first);

    MonoObject* original = NewFixture("AllKinds");
    void* arguments[] = {wrapper};
    CallMethod(original, "SetReferences", arguments, 1);
    const Bytes bytes = WriteFields(original);
    MonoObject* read = NewFixture("AllKinds");
    EXPECT_FALSE(ReadFields(bytes, read).outOfBounds);
    const auto referenceID = [](MonoObject* instance, int index)
    {
        void* argument[] = {&index};
        return *static_cast<int32_t*>(mono_object_unbox(CallMethod(instance, "ReferenceID", argument, 1)));
    };
    EXPECT_EQ(referenceID(read, 0), first->GetInstanceID());
    EXPECT_EQ(referenceID(read, 1), 0);
    EXPECT_EQ(GetFieldValue<MonoObject*>(read, "reference"), nullptr);

    RemapPPtrTransfer remap(kNoTransferInstructionFlags, true);
    RemapByTable functor(first->GetInstanceID(), second->GetInstanceID());
    remap.SetGenerateIDFunctor(&functor);
    ScriptFields fields = FieldsOf(read);
    fields.Transfer(remap);
    // The reference field, then the two list elements: nothing else is visited.
    EXPECT_EQ(functor.visits, 3);
    EXPECT_EQ(referenceID(read, 0), second->GetInstanceID());

    {
        // A stored identifier may name an object of any class: one that is not of the field's class
        // reads as none. The two references' bytes swapped put the script asset in the behaviour field.
        MonoObject* holder = NewFixture("TwoReferences");
        void* argument[] = {wrapper};
        CallMethod(holder, "SetAny", argument, 1);
        Bytes stored = WriteFields(holder);
        ASSERT_EQ(stored.size(), 24u);
        std::rotate(stored.begin(), stored.begin() + 12, stored.end());
        MonoObject* swapped = NewFixture("TwoReferences");
        EXPECT_FALSE(ReadFields(stored, swapped).outOfBounds);
        EXPECT_EQ(GetFieldValue<MonoObject*>(swapped, "behaviour"), nullptr);
        EXPECT_EQ(GetFieldValue<MonoObject*>(swapped, "any"), nullptr);
    }

    // A reference to a destroyed object is written as none.
    const int32_t destroyed = second->GetInstanceID();
    DestroySingleObject(second);
    EXPECT_FALSE(IsObjectAvailable(destroyed));
    const Bytes afterDestroy = WriteFields(read);
    MonoObject* again = NewFixture("AllKinds");
    ReadFields(afterDestroy, again);
    EXPECT_EQ(referenceID(again, 0), 0);
    DestroySingleObject(first);
}

// With null-wrapper data, an identifier that names no object reads as a wrapper
// that scripts see as null but that keeps the identifier; without it, as null.
TEST(ManagedSerialization, NullWrappersKeepTheIdentifierRead)
{
    MonoScript* asset = CreateObjectFromCode<MonoScript>(kAwakeDefault);
    const int32_t missing = asset->GetInstanceID() + 1000003;
    ASSERT_FALSE(IsObjectAvailable(missing));
    MonoClass* engineObject = GetCoreScriptingClasses().object;
    MonoClass* behaviour = GetCoreScriptingClasses().vudoRuvoviroz;
    const ManagedNullWrapperData fieldClass;
    const ManagedNullWrapperData abstractClass{GetCoreScriptingClasses().stateMachineBehaviour};
    struct Case
    {
        const char* what;
        int32_t instanceID;
        MonoClass* klass;
        const ManagedNullWrapperData* data;
        MonoClass* wrapperClass; // null: no wrapper is made
    };
    const Case cases[] = {
        {"missing object, no data", missing, engineObject, nullptr, nullptr},
        {"missing object", missing, engineObject, &fieldClass, engineObject},
        {"missing object, behaviour field", missing, behaviour, &fieldClass, behaviour},
        // A wrapper holding its identifier would reach an object of the wrong class.
        {"object of another class", asset->GetInstanceID(), behaviour, &fieldClass, nullptr},
        {"identifier 0", 0, engineObject, &fieldClass, nullptr},
        {"abstract wrapper class", missing, engineObject, &abstractClass, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MonoObject* wrapper =
            TransferPPtrToMonoObject(c.instanceID, c.klass, c.data, kNoTransferInstructionFlags);
        if (c.wrapperClass == nullptr)
        {
            EXPECT_EQ(wrapper, nullptr);
            continue;
        }
        ASSERT_NE(wrapper, nullptr);
        EXPECT_EQ(mono_object_get_class(wrapper), c.wrapperClass);
        EXPECT_EQ(GetManagedInstanceID(wrapper), c.instanceID);
        EXPECT_EQ(ScriptingObjectToObject(wrapper), nullptr);
        // It stands for no object: it is written as none.
        EXPECT_EQ(ManagedObjectToInstanceID(wrapper), 0);
    }
    // The asset itself still reads as its own wrapper, data or not.
    MonoObject* own = TransferPPtrToMonoObject(asset->GetInstanceID(), engineObject, &fieldClass,
                                               kNoTransferInstructionFlags);
    EXPECT_EQ(ScriptingObjectToObject(own), asset);
    DestroySingleObject(asset);
}
} // namespace

namespace
{
// The loading thread and the main thread may both find a class without queues: both build, one
// installs, and both use the installed queues (the other's are deleted).
TEST(ManagedSerialization, ThreadsRacingToBuildShareOneCache)
{
    MonoScriptCache* cache =
        FindOrCreateMonoScriptCache(SerializationFixtureClass("TenFields"), kScriptCacheFromClass, 0, 0);
    const Bytes bytes = WriteFields(NewFixture("TenFields"));
    std::atomic<int> ready{0};
    const SerializationCommandQueue* found[2] = {};
    int32_t readBack[2] = {};
    const auto work = [&](int index)
    {
        ++ready;
        while (ready.load() < 2)
        {
        }
        bool warned = false;
        found[index] = FindCommandsInCache(cache, {kTransferKindStreamedRead, 0}, warned);
        MonoObject* instance = NewFixture("TenFields");
        SetFieldValue<int32_t>(instance, "a", 0);
        ScriptFields fields = FieldsOf(instance, cache);
        ReadValue<false>(bytes, fields, kTransferOnLoadingThread);
        readBack[index] = GetFieldValue<int32_t>(instance, "a");
    };
    AttachedWorker::Get(0).Start([&] { work(0); });
    AttachedWorker::Get(1).Start([&] { work(1); });
    AttachedWorker::Get(0).Wait();
    AttachedWorker::Get(1).Wait();
    EXPECT_NE(found[0], nullptr);
    EXPECT_EQ(found[0], found[1]);
    EXPECT_EQ(readBack[0], 1);
    EXPECT_EQ(readBack[1], 1);
    cache->Release();
}
} // namespace

namespace
{
// Stands in for the persistent manager: path ID n of the file being read is the object `objects[n]`,
// and preallocation hands out those objects, noting from which kind of thread it was asked.
class FakeFileObjects : public PersistentIDConverter, public PersistentObjectLoader
{
public:
    std::vector<Object*> objects;
    std::atomic<int> threadedPreallocations{0};
    std::atomic<int> mainThreadPreallocations{0};

    int32_t LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& local) override
    {
        const int64_t path = local.localIdentifierInFile;
        return path > 0 && size_t(path) <= objects.size() ? objects[size_t(path) - 1]->GetInstanceID() : 0;
    }
    LocalSerializedObjectIdentifier InstanceIDToLocalSerializedObjectIdentifier(int32_t instanceID) override
    {
        LocalSerializedObjectIdentifier local;
        for (size_t i = 0; i < objects.size(); ++i)
        {
            if (objects[i]->GetInstanceID() == instanceID)
                local.localIdentifierInFile = int64_t(i) + 1;
        }
        return local;
    }
    Object* ReadObject(int32_t) override { return nullptr; }
    Object* ReadObjectThreaded(int32_t) override { return nullptr; }
    bool IsObjectAvailable(int32_t instanceID) override
    {
        return InstanceIDToLocalSerializedObjectIdentifier(instanceID).localIdentifierInFile != 0;
    }
    void MakeObjectUnpersistent(int32_t, bool) override {}
    Object* PreallocateObject(int32_t instanceID, bool threaded) override
    {
        ++(threaded ? threadedPreallocations : mainThreadPreallocations);
        for (Object* object : objects)
        {
            if (object->GetInstanceID() == instanceID)
                return object;
        }
        return nullptr;
    }
};

// References read from a file on the loading thread come from preallocation (the object may not be
// loaded yet) and are stored as the object's wrapper.
TEST(ManagedSerialization, ReferencesReadOnTheLoadingThreadArePreallocated)
{
    FakeFileObjects file;
    // Objects of files have positive identifiers (those made by code negative ones).
    constexpr int32_t kFileObjectID = 0x3FFF0001;
    file.objects.push_back(
        Object::Produce(TypeOf<MonoScript>(), kFileObjectID, kMemBaseObject, kObjectCreateDefault));
    ASSERT_NE(file.objects[0], nullptr);
    ASSERT_EQ(file.objects[0]->GetInstanceID(), kFileObjectID);
    PersistentIDConverter* previousConverter = GetPersistentIDConverter();
    PersistentObjectLoader* previousLoader = GetPersistentObjectLoader();
    SetPersistentIDConverter(&file);
    SetPersistentObjectLoader(&file);

    MonoObject* holder = NewFixture("TwoReferences");
    void* argument[] = {Scripting::ObjectToScriptingObject(file.objects[0])};
    CallMethod(holder, "SetAny", argument, 1);
    ScriptFields written = FieldsOf(holder);
    const Bytes persistent = WriteValue<false>(written, kTransferPersistentIDs);
    // As (file ID 0, path ID 1) in the file: the second reference's path ID field.
    int64_t pathID = 0;
    ASSERT_EQ(persistent.size(), 24u);
    std::memcpy(&pathID, persistent.data() + 16, sizeof(pathID));
    EXPECT_EQ(pathID, 1);

    int32_t readID = -1;
    AttachedWorker::Get(0).Run(
        [&]
        {
            MonoObject* read = NewFixture("TwoReferences");
            ScriptFields fields = FieldsOf(read);
            ReadValue<false>(persistent, fields, kTransferPersistentIDs | kTransferOnLoadingThread);
            readID = GetManagedInstanceID(GetFieldValue<MonoObject*>(read, "any"));
        });
    EXPECT_EQ(readID, file.objects[0]->GetInstanceID());
    EXPECT_EQ(file.threadedPreallocations.load(), 1);
    EXPECT_EQ(file.mainThreadPreallocations.load(), 0);

    SetPersistentObjectLoader(previousLoader);
    SetPersistentIDConverter(previousConverter);
    DestroySingleObject(file.objects[0]);
}
} // namespace

namespace
{
// The workers attach while the process is young: a thread attached after other attached threads
// have exited may meet the collector's records of those threads (seen as crashes inside the
// runtime's attach), which the engine's long-lived loading thread never does either.
class AttachedWorkersEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        if (IsMonoChildProcess())
            return;
        EnsureMonoForTests();
        AttachedWorker::Get(0).Run([] {});
        AttachedWorker::Get(1).Run([] {});
    }
};

const testing::Environment* const s_AttachedWorkers =
    testing::AddGlobalTestEnvironment(new AttachedWorkersEnvironment);
} // namespace
