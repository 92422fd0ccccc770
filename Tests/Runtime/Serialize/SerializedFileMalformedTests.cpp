// Damaged and unusual serialized files: header checks, counts and indices from the metadata, the
// object table's order, the engine version check, retired classes, script references of old formats
// and size mismatches. Each failure must be a message and a result, never a crash or a huge
// allocation.
#include "Runtime/Serialize/SerializedFile.h"

#include <gtest/gtest.h>

#include <functional>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/BaseClasses/LogCapture.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"
#include "Tests/Runtime/Serialize/SerializedFileTestSupport.h"

namespace
{
constexpr SerializedFileReadResult kOk = SerializedFileReadResult::kOk;
constexpr SerializedFileReadResult kTooNew = SerializedFileReadResult::kTooNew;
constexpr SerializedFileReadResult kFailed = SerializedFileReadResult::kFailed;

// Offsets in the metadata of an empty little-endian format-17 file: version string, build target,
// type-tree flag, then the four counts.
constexpr size_t kEmptyTypeCount = 20 + sizeof(kZeltaEngineVersion) + 4 + 1;
// With no entries in the file the four counts lie side by side, 4 bytes apart. A type, object or
// script entry would push the later counts back, so these offsets hold for an empty file alone.
constexpr size_t kEmptyObjectCount = kEmptyTypeCount + 4;
constexpr size_t kEmptyScriptCount = kEmptyObjectCount + 4;
constexpr size_t kEmptyExternalCount = kEmptyScriptCount + 4;

// Builds small files in memory with the writer, shapes or damages their bytes, and opens them
// again. The helpers cover the two ends: producing bytes (OneGameObject, Written,
// ReadStoredObjectBytes) and checking what opening them returns and logs (ExpectOpen).
class SerializedFileMalformedTest : public testing::Test
{
protected:
    void SetUp() override { EnsureObjectModelForTests(); }

    // Produces a file holding one game object named "Solo" under path ID 1, in the format that the
    // options choose. The tests use it as the sound starting point for their damage.
    dynamic_array<uint8_t>
    OneGameObject(const SerializedFileWriteOptions& options = SerializedFileWriteOptions())
    {
        GameObject* go = static_cast<GameObject*>(
            Object::Produce(TypeOf<GameObject>(), 0, kMemBaseObject, kObjectCreateDefault));
        go->SetName("Solo");
        SerializedFileWriter writer(options);
        EXPECT_TRUE(writer.AddObject(1, *go));
        // The object is gone before Write runs, so this order relies on AddObject having already
        // serialized it and the writer keeping no pointer to it.
        DestroySingleObject(go);
        dynamic_array<uint8_t> bytes;
        EXPECT_TRUE(writer.Write(bytes));
        return bytes;
    }
    // With keepOrder the objects are stored in the order they were added, which is how a test gets
    // an object table that is not ascending.
    static dynamic_array<uint8_t> Written(const SerializedFileWriter& writer, bool keepOrder = false)
    {
        dynamic_array<uint8_t> bytes;
        EXPECT_TRUE(writer.Write(bytes, keepOrder));
        return bytes;
    }
    // The bytes a file written with `options` stores for `object`.
    static void ReadStoredObjectBytes(Object& object, const SerializedFileWriteOptions& options,
                                      dynamic_array<uint8_t>& objectBytes)
    {
        // Writes the object to a throwaway file and reads its raw bytes back, so a test gets the
        // exact layout for these options and can lengthen it. The ASSERT macros leave just this
        // helper when they fail, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        SerializedFileWriter probe(options);
        ASSERT_TRUE(probe.AddObject(1, object));
        OpenedFile probeFile;
        OpenSerializedBytes(probeFile, Written(probe));
        ASSERT_EQ(probeFile.result, kSerializedFileReadOk);
        ASSERT_TRUE(probeFile->ReadObjectBytes(1, objectBytes));
    }
    // Opens `bytes` and checks the result and that the log holds `message`.
    static void ExpectOpen(const dynamic_array<uint8_t>& bytes, SerializedFileReadResult result,
                           const char* message, TransferInstructionFlags flags = kNoTransferInstructionFlags,
                           size_t readOffset = 0)
    {
        // The capture has to exist before the file is opened, because the messages under test are
        // logged during opening.
        LogCapture log;
        OpenedFile file;
        OpenSerializedBytes(file, bytes, flags, readOffset);
        EXPECT_EQ(file.result, result);
        // An empty message means different things by result: a file that opens well must log
        // nothing at all, while for another result, such as too new, the log is left unchecked.
        if (*message != '\0')
        {
            EXPECT_TRUE(log.Contains(message)) << log.Text();
        }
        else if (result == kSerializedFileReadOk)
        {
            EXPECT_EQ(log.Text(), "");
        }
    }
};

// A tree for script behaviours of old files: game object, enabled flag (aligned), then the script.
TypeTree ScriptTree()
{
    // The reader finds m_Script by walking these sizes, so the byte layout that the tests write by
    // hand must agree with this tree.
    TypeTree tree;
    tree.AssignNameString(tree.Root(), "Base");
    tree.AssignTypeString(tree.Root(), "VudoRuvoviroz");
    auto add = [&](const char* name, const char* type, int32_t size, uint32_t meta)
    {
        TypeTreeIterator it = tree.AddChild(0);
        tree.AssignNameString(it, name);
        tree.AssignTypeString(it, type);
        tree.GetNodeForWrite(it).m_ByteSize = size;
        tree.GetNodeForWrite(it).m_MetaFlag = meta;
    };
    add("m_GameObject", "PPtr<GameObject>", 12, 0);
    // The align flag pads this single byte to 4, so m_Script starts at 12 + 4 = 16 instead of 13
    // and, being 12 bytes long, ends at 28.
    add("m_Enabled", "UInt8", 1, kMetaAlignAfter);
    add("m_Script", "PPtr<MonoScript>", 12, 0);
    return tree;
}
} // namespace

// Every case damages its own copy of one good file, so damage never adds up and the failure comes
// from the one change. Header numbers are big-endian whatever the byte order of the metadata:
// metadata size at 0, file size at 4, version at 8, data offset at 12, and the endianness byte at
// 16.
TEST_F(SerializedFileMalformedTest, HeaderChecks)
{
    const dynamic_array<uint8_t> good = OneGameObject();
    struct Case
    {
        const char* name;
        std::function<void(dynamic_array<uint8_t>&)> damage;
        SerializedFileReadResult result;
        const char* message;
    };
    // Several cases go just one step too far. The header takes 20 bytes, so a metadata size of
    // file size - 19 ends one byte past the file. The shortened file keeps 4 bytes after its data
    // offset, too few for the game object. A metadata size of 12 cannot hold even the four 4-byte
    // counts. Version 18 gives its own result, too new, and not a failure.
    const Case cases[] = {
        {"shorter than a header", [](auto& b) { b.resize_uninitialized(19); }, kFailed,
         "shorter than a header"},
        {"metadata size all ones", [](auto& b) { PutBigEndian32At(b, 0, 0xFFFFFFFFu); }, kFailed,
         "metadata size"},
        {"version 1", [](auto& b) { PutBigEndian32At(b, 8, 1); }, kFailed, "unsupported format version"},
        {"endianness 2", [](auto& b) { b[16] = 2; }, kFailed, "endianness"},
        {"version 18", [](auto& b) { PutBigEndian32At(b, 8, 18); }, kTooNew, ""},
        {"metadata beyond the file", [](auto& b) { PutBigEndian32At(b, 0, ReadBigEndian32At(b, 4) - 19); },
         kFailed, "does not fit the file"},
        {"file size beyond the stream", [](auto& b) { PutBigEndian32At(b, 4, uint32_t(b.size() + 1)); },
         kFailed, "sizes"},
        {"data offset beyond the file", [](auto& b) { PutBigEndian32At(b, 12, uint32_t(b.size() + 1)); },
         kFailed, "sizes"},
        {"object beyond a shortened file",
         [](auto& b) { PutBigEndian32At(b, 4, ReadBigEndian32At(b, 12) + 4); }, kFailed,
         "outside the file's data"},
        {"build target 33", [](auto& b) { PutLittleEndian32At(b, 20 + sizeof(kZeltaEngineVersion), 33); },
         kFailed, "File's Build target is: 33\n"},
        {"truncated metadata", [](auto& b) { PutBigEndian32At(b, 0, 12); }, kFailed, "ends early"},
        // Nothing at all to read the version string from.
        {"empty metadata", [](auto& b) { PutBigEndian32At(b, 0, 0); }, kFailed,
         "a string runs past the metadata"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dynamic_array<uint8_t> bytes = good;
        c.damage(bytes);
        ExpectOpen(bytes, c.result, c.message);
    }

    // Formats before 9 keep their metadata at the end of the file.
    SerializedFileWriteOptions old;
    old.version = 8;
    const dynamic_array<uint8_t> oldGood = OneGameObject(old);
    dynamic_array<uint8_t> zeroMetadata = oldGood;
    // A zero size is refused here as a bad size, whereas in the newer format above the same value
    // gets as far as reading the version string.
    PutBigEndian32At(zeroMetadata, 0, 0);
    ExpectOpen(zeroMetadata, kFailed, "sizes");
    dynamic_array<uint8_t> hugeMetadata = oldGood;
    // Metadata at the end of the file that is one byte longer than the file would have to start
    // one byte before it.
    PutBigEndian32At(hugeMetadata, 0, ReadBigEndian32At(oldGood, 4) + 1);
    ExpectOpen(hugeMetadata, kFailed, "sizes");
}

TEST_F(SerializedFileMalformedTest, CountsAreBoundedByTheBytesLeft)
{
    // The undamaged empty file must open first; otherwise the failures below would prove nothing
    // about the counts.
    const dynamic_array<uint8_t> empty = Written(SerializedFileWriter());
    {
        OpenedFile file;
        OpenSerializedBytes(file, empty);
        ASSERT_EQ(file.result, kSerializedFileReadOk);
        EXPECT_EQ(file->GetHighestID(), 0);
    }
    for (size_t offset : {kEmptyTypeCount, kEmptyObjectCount, kEmptyScriptCount, kEmptyExternalCount})
    {
        // The values are the largest positive 32-bit count, one that turns negative when read as
        // signed, and a small one that looks plausible but has no entries behind it. A small count
        // may pass a bound on the bytes left and fail while its entries are read, so either
        // message is accepted below.
        for (uint32_t count : {0x7FFFFFFFu, 0x80000000u, 2u})
        {
            SCOPED_TRACE(testing::Message() << offset << " " << count);
            dynamic_array<uint8_t> bytes = empty;
            PutLittleEndian32At(bytes, offset, count);
            LogCapture log;
            OpenedFile file;
            OpenSerializedBytes(file, bytes);
            EXPECT_EQ(file.result, kSerializedFileReadFailed);
            EXPECT_TRUE(log.Contains("count") || log.Contains("ends early")) << log.Text();
        }
    }
}

TEST_F(SerializedFileMalformedTest, IndicesAndObjectOrder)
{
    {
        SerializedFileWriter writer;
        // No type was added, so the table is empty and index 3 points past its end.
        writer.AddObjectBytes(1, 3, "abcd", 4);
        ExpectOpen(Written(writer), kFailed, "type index is out of range");
    }
    {
        SerializedFileWriter writer;
        // The type names script type 2 although the file has no script types.
        writer.AddObjectBytes(1, writer.AddType(kClassGameObject, nullptr, 2), "abcd", 4);
        ExpectOpen(Written(writer), kFailed, "script type index is out of range");
    }
    {
        SerializedFileWriter writer;
        // File index 0 means the file itself and externals count from 1. With one external the
        // highest valid index is 1, so 2 is the first bad one.
        writer.AddScriptType(2, 11);
        writer.AddExternal({"other.assets", 0, {}});
        ExpectOpen(Written(writer), kFailed, "file index is out of range");
    }
    // After path ID 5, a second 5 is a duplicate and 4 goes backwards. Both must fail, so the
    // order has to be strictly ascending.
    for (int64_t second : {int64_t(5), int64_t(4)})
    {
        SCOPED_TRACE(second);
        SerializedFileWriter writer;
        const int type = writer.AddType(kClassGameObject, nullptr);
        writer.AddObjectBytes(5, type, "abcd", 4);
        // The writer must keep this order, hence the true passed to Written below; sorted objects
        // would hide the descending case.
        writer.AddObjectBytes(second, type, "abcd", 4);
        ExpectOpen(Written(writer, true), kFailed, "not in ascending path ID order");
    }
    {
        // Formats before 16 name types by class key; a key with no entry fails.
        SerializedFileWriteOptions options;
        options.version = 15;
        SerializedFileWriter writer(options);
        // In this format the 7 is taken as a class key and not as a position in the table, so the
        // lookup fails for want of an entry and not for its range.
        writer.AddObjectBytes(1, 7, "abcd", 4);
        ExpectOpen(Written(writer), kFailed, "is not in the type table");
    }
    {
        // Objects of one entry that disagree on being stripped.
        SerializedFileWriteOptions options;
        options.version = 15;
        SerializedFileWriter writer(options);
        // Both types have the same class key, so in format 15 the two objects resolve to one
        // entry, yet one is marked stripped and the other is not.
        writer.AddObjectBytes(1, writer.AddType(kClassGameObject, nullptr, -1, false), "abcd", 4);
        writer.AddObjectBytes(2, writer.AddType(kClassGameObject, nullptr, -1, true), "abcd", 4);
        ExpectOpen(Written(writer), kFailed, "Invalid serialized file. File: \"test.assets\"");
    }
}

TEST_F(SerializedFileMalformedTest, EngineVersionCheckWithoutTypeTrees)
{
    struct Case
    {
        const char* version;
        TransferInstructionFlags flags;
        SerializedFileReadResult result;
    };
    // The same version, 5.6.0f1, fails normally and passes with the builtin resources flag. When
    // the string has a line break, the number after it decides: "anything\n2" opens and
    // "anything\n3" does not, although the text before the break is equal.
    const Case cases[] = {
        {kZeltaEngineVersion, kNoTransferInstructionFlags, kOk},
        {"5.5.5f1", kNoTransferInstructionFlags, kOk},
        {"5.6.0z1", kNoTransferInstructionFlags, kFailed},
        {"5.6.0f1", kNoTransferInstructionFlags, kFailed},
        {"5.6.0f1", kTransferBuiltinResources, kOk},
        {"anything\n2", kNoTransferInstructionFlags, kOk},
        {"anything\n3", kNoTransferInstructionFlags, kFailed},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        SerializedFileWriteOptions options;
        // Without type trees the file does not describe its own field layout, so reading it
        // depends on the engine version that wrote it.
        options.typeTrees = false;
        options.engineVersion = c.version;
        // The expected text stops before the actual version, so one string serves all the failing
        // cases.
        ExpectOpen(OneGameObject(options), c.result,
                   c.result == kOk
                       ? ""
                       : "Invalid serialized file version. File: \"test.assets\". Expected version: "
                         "5.5.5f1. Actual version: ",
                   c.flags);
    }
}

TEST_F(SerializedFileMalformedTest, RetiredClassesAreRemapped)
{
    SerializedFileWriter writer;
    // The first external can be recognised by its path alone, the second by its GUID alone, and
    // the third by neither. Script types refer to them by the indices 1, 2 and 3.
    writer.AddExternal({"library/zelta default resources", 0, {}});
    writer.AddExternal({"elsewhere", 0, ZeltaGUID(0, 0, 14, 0)});
    writer.AddExternal({"plain", 0, {}});
    const int16_t byPath = int16_t(writer.AddScriptType(1, 12000));
    const int16_t byGuid = int16_t(writer.AddScriptType(2, 12000));
    const int16_t otherID = int16_t(writer.AddScriptType(1, 12001));
    const int16_t otherFile = int16_t(writer.AddScriptType(3, 12000));
    // The objects are empty because the test asks just for their class IDs and never reads their
    // contents.
    writer.AddObjectBytes(1, writer.AddType(114, nullptr, byPath), "", 0);
    writer.AddObjectBytes(2, writer.AddType(114, nullptr, byGuid), "", 0);
    writer.AddObjectBytes(3, writer.AddType(114, nullptr, otherID), "", 0);
    writer.AddObjectBytes(4, writer.AddType(114, nullptr, otherFile), "", 0);
    writer.AddObjectBytes(5, writer.AddType(241, nullptr), "", 0);
    writer.AddObjectBytes(6, writer.AddType(243, nullptr), "", 0);
    writer.AddObjectBytes(7, writer.AddType(245, nullptr), "", 0);
    writer.AddObjectBytes(8, writer.AddType(1012, nullptr), "", 0);
    OpenedFile file;
    OpenSerializedBytes(file, Written(writer));
    ASSERT_EQ(file.result, kSerializedFileReadOk);
    // Class 114 becomes 218 when its script has ID 12000 and lies in one of the two recognised
    // files. Object 3 has the right file but ID 12001, and object 4 has the right ID but the plain
    // file, so both stay 114. The last four change by class alone: 241 to 240, 243 to 273, 245 to
    // 272 and 1012 to 1011.
    const int32_t expected[] = {218, 218, 114, 114, 240, 273, 272, 1011};
    for (int64_t pathID = 1; pathID <= 8; ++pathID)
        EXPECT_EQ(file->GetClassID(pathID), expected[pathID - 1]) << pathID;
}

TEST_F(SerializedFileMalformedTest, ScriptReferencesOfOldFormatsComeFromTheObjectData)
{
    const TypeTree tree = ScriptTree();
    for (int version : {9, 10})
    {
        for (bool bigEndian : {false, true})
        {
            SCOPED_TRACE(testing::Message() << version << (bigEndian ? " big" : " little"));
            SerializedFileWriteOptions options;
            options.version = version;
            options.bigEndian = bigEndian;
            SerializedFileWriter writer(options);
            writer.AddExternal({"scripts.assets", 0, {}});
            // No script type index is given, so the file has to take the reference from the
            // object's bytes, using the tree to find it.
            const int type = writer.AddType(114, &tree);
            // m_GameObject (12), m_Enabled padded to 4, m_Script = (1, 77).
            uint8_t data[28] = {};
            // AddObjectBytes gets raw bytes, so the numbers are swapped by hand for a big-endian
            // file: on a little-endian host the file ID 1 is then stored as 00 00 00 01.
            const int32_t fileID = bigEndian ? int32_t(__builtin_bswap32(1)) : 1;
            const int32_t pathID = bigEndian ? int32_t(__builtin_bswap32(77)) : 77;
            std::memcpy(data + 16, &fileID, 4);
            std::memcpy(data + 20, &pathID, 4);
            writer.AddObjectBytes(1, type, data, sizeof(data));
            writer.AddObjectBytes(2, type, data, sizeof(data));
            OpenedFile file;
            OpenSerializedBytes(file, Written(writer));
            ASSERT_EQ(file.result, kSerializedFileReadOk);
            int32_t classID = 0;
            LocalSerializedObjectIdentifier script;
            MemLabelId label;
            // The second object is asked for on purpose: it shares its script with the first, and
            // must still resolve to the reference (1, 77).
            ASSERT_TRUE(file->GetProduceData(2, classID, script, label));
            EXPECT_EQ(classID, 114);
            EXPECT_EQ(script.localSerializedFileIndex, 1);
            EXPECT_EQ(script.localIdentifierInFile, 77);
            // Both objects name the same script, so the extracted references must be merged into
            // one entry.
            EXPECT_EQ(file->GetScriptTypes().size(), 1u);

            // The reference must lie inside the object's own bytes: here the object ends before it.
            SerializedFileWriter shortWriter(options);
            const int shortType = shortWriter.AddType(114, &tree);
            // Twenty bytes hold the file ID at 16 to 19, but the path ID would start at 20. The
            // complete second object puts more bytes into the file's data, so a check against the
            // end of the file would not be enough; the limit is the object's own size.
            shortWriter.AddObjectBytes(1, shortType, data, 20);
            shortWriter.AddObjectBytes(2, shortType, data, sizeof(data));
            ExpectOpen(Written(shortWriter), kFailed, "Script extraction failure");
        }
    }
}

TEST_F(SerializedFileMalformedTest, SizeMismatchIsReportedAndTheObjectKeepsWhatWasRead)
{
    GameObject* go = static_cast<GameObject*>(
        Object::Produce(TypeOf<GameObject>(), 0, kMemBaseObject, kObjectCreateDefault));
    go->SetName("Padded");
    SerializedFileWriteOptions options;
    // With no type tree to compare, the difference shows as the number of bytes the class reads
    // against the size stored for the object.
    options.typeTrees = false;
    dynamic_array<uint8_t> objectBytes;
    ASSERT_NO_FATAL_FAILURE(ReadStoredObjectBytes(*go, options, objectBytes));
    const size_t stored = objectBytes.size();
    // The class still reads just its own fields. If those take 40 bytes, the file claims 48 and
    // the message reports 40 read and 48 expected.
    objectBytes.resize_initialized(stored + 8, 0);

    SerializedFileWriter writer(options);
    writer.AddObjectBytes(1, writer.AddType(kClassGameObject, nullptr), objectBytes.data(),
                          objectBytes.size());
    OpenedFile file;
    OpenSerializedBytes(file, Written(writer));
    ASSERT_EQ(file.result, kSerializedFileReadOk);
    LogCapture log;
    file->ReadObject(1, kObjectCreateDefault, true, nullptr, *go);
    const std::string expected = "Mismatched serialization in the builtin class 'GameObject'. (Read " +
                                 std::to_string(stored) + " bytes but expected " +
                                 std::to_string(stored + 8) + " bytes)";
    EXPECT_TRUE(log.Contains(expected)) << log.Text();
    EXPECT_STREQ(go->GetName(), "Padded");
    DestroySingleObject(go);
}

// A script behaviour's message names its script's class when the script is loaded and the
// scripting layer knows it, and says so otherwise.
TEST_F(SerializedFileMalformedTest, ScriptSizeMismatchNamesTheLoadedScript)
{
    Object* behaviour = Object::Produce(&ZeltaTypes::VudoRuvoviroz, 0, kMemBaseObject, kObjectCreateDefault);
    ASSERT_NE(behaviour, nullptr);
    // The type entry below is written with class ID 114, so the object read through it has to be
    // of that class.
    ASSERT_EQ(behaviour->GetClassID(), 114);
    SerializedFileWriteOptions options;
    options.typeTrees = false;
    dynamic_array<uint8_t> objectBytes;
    ASSERT_NO_FATAL_FAILURE(ReadStoredObjectBytes(*behaviour, options, objectBytes));
    const size_t stored = objectBytes.size();
    objectBytes.resize_initialized(stored + 4, 0);

    // The behaviour's script is the file's own object 5.
    SerializedFileWriter writer(options);
    const int script = writer.AddScriptType(0, 5);
    writer.AddObjectBytes(1, writer.AddType(114, nullptr, int16_t(script)), objectBytes.data(),
                          objectBytes.size());
    const dynamic_array<uint8_t> bytes = Written(writer);
    const std::string sizes =
        "(Read " + std::to_string(stored) + " bytes but expected " + std::to_string(stored + 4) + " bytes)";
    // The hint about ZELTA_EDITOR is expected right after the sizes in this variant; the variant
    // with a script name is checked up to the sizes.
    const std::string unknown = "A script behaviour (script unknown or not yet loaded) has a different "
                                "serialization layout when loading. " +
                                sizes + "\nDid you #ifdef ZELTA_EDITOR";

    // The callback below captures nothing, so it reaches the object through a static variable.
    static Object* s_Named = nullptr;
    s_Named = Object::Produce(&TestObject::s_Type, 0, kMemBaseObject, kObjectCreateDefault);
    SerializedFile::SetScriptClassNameFunction(
        [](Object& candidate, ZeltaStr& name)
        {
            // Any other object gets no name, so "Game.Enemy" in the log proves that the reader
            // resolved the reference to exactly this object.
            if (&candidate != s_Named)
                return false;
            name = "Game.Enemy";
            return true;
        });
    PathIDConverter converter;
    // The cases differ just in whether local ID 5 leads to a loaded object. The name function is
    // set in both, so the first shows that it does not help while the script cannot be found.
    const struct
    {
        const char* name;
        bool mapScript;
        std::string expected;
    } kCases[] = {
        {"script not loaded", false, unknown},
        {"script loaded", true,
         "A script behaviour (probably Game.Enemy?) has a different serialization layout when loading. " +
             sizes},
    };
    for (const auto& testCase : kCases)
    {
        SCOPED_TRACE(testCase.name);
        // The converter is shared by the cases, so a mapping left from an earlier one has to go
        // first.
        converter.Clear();
        if (testCase.mapScript)
            converter.Map(s_Named->GetInstanceID(), 5);
        OpenedFile file;
        OpenSerializedBytes(file, bytes);
        ASSERT_EQ(file.result, kSerializedFileReadOk);
        LogCapture log;
        file->ReadObject(1, kObjectCreateDefault, true, nullptr, *behaviour);
        EXPECT_TRUE(log.Contains(testCase.expected)) << log.Text();
    }
    // Without the scripting layer there is no name to give.
    SerializedFile::SetScriptClassNameFunction(nullptr);
    {
        // The script is mapped as in the successful case, so the fallback text now comes from the
        // missing name function alone. That function is set on the class and not on one file, so
        // resetting it also keeps it from reaching later tests.
        converter.Map(s_Named->GetInstanceID(), 5);
        OpenedFile file;
        OpenSerializedBytes(file, bytes);
        LogCapture log;
        file->ReadObject(1, kObjectCreateDefault, true, nullptr, *behaviour);
        EXPECT_TRUE(log.Contains(unknown)) << log.Text();
    }
    // The script object is destroyed after the name function is reset and the last read is done,
    // so nothing still looks it up.
    DestroySingleObject(s_Named);
    s_Named = nullptr;
    DestroySingleObject(behaviour);
}
