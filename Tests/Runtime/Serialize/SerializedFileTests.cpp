// Serialized files written by the writer and read back: every listed format in both byte orders, with
// and without type trees, over the engine's own classes; the type-tree reader after a layout change;
// resource images; queries; files on disk embedded in a larger stream.
#include "Runtime/Serialize/SerializedFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/ObjectSerializeRedirect.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializationCaching/FileCacherRead.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/VirtualFileSystem/AsyncReadManager.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Runtime/BaseClasses/LogCapture.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"
#include "Tests/Runtime/Graphics/TransformTestAccess.h"
#include "Tests/Runtime/Serialize/SerializedFileTestSupport.h"

namespace
{
// Creates the object through its runtime type and calls Reset itself to set the defaults. The
// caller must see to its destruction; Make does so by recording it for TearDown.
template <class T>
T* MakeObject()
{
    T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kObjectCreateDefault));
    object->Reset();
    return object;
}

// An asset whose layout changes between writing and reading: the old one has m_Count (int) and
// m_Weight (float); the new one reads m_Weight as a double, adds m_Added and moves m_Count last.
class EvolvingAsset : public TestObject
{
public:
    // Shared by all instances and looked up on every Transfer, so flipping it changes the layout
    // of objects that already exist as well.
    static inline bool s_NewLayout = false;
    EvolvingAsset(MemLabelId label, ObjectCreationMode mode) : TestObject(label, mode) {}
    // The 42 matters to the layout test: a field missing from the stored data keeps what Reset
    // gave it.
    void Reset() override
    {
        m_Count = 0;
        m_Weight = 0;
        m_Added = 42;
    }
    DECLARE_OBJECT_SERIALIZE()
public:
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TestObject::Transfer(transfer);
        if (!s_NewLayout)
        {
            // The old layout stores a float while the member is a double, so the value goes
            // through a local. When writing, the local supplies the narrowed value; when reading,
            // it receives the stored one, and the assignment after the transfers brings it back.
            float weight = float(m_Weight);
            transfer.Transfer(m_Count, "m_Count");
            transfer.Transfer(weight, "m_Weight");
            m_Weight = weight;
        }
        else
        {
            // The order differs from the old layout on purpose of the format change: m_Count was
            // first and is now last, so old data can only be matched by field name, not by
            // position.
            transfer.Transfer(m_Weight, "m_Weight");
            transfer.Transfer(m_Added, "m_Added");
            transfer.Transfer(m_Count, "m_Count");
        }
    }
    int32_t m_Count = 0;
    double m_Weight = 0;
    int32_t m_Added = 42;
};

// An asset whose bulk bytes live in the file's "res" image.
class ImageAsset : public TestObject
{
public:
    ImageAsset(MemLabelId label, ObjectCreationMode mode) : TestObject(label, mode) {}
    DECLARE_OBJECT_SERIALIZE()
public:
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TestObject::Transfer(transfer);
        // m_Info says where the bytes lie in the image, and m_Pixels is the buffer they are copied
        // to on reading. The size passed is the whole buffer, 4 bytes.
        transfer.TransferResourceImage(kResourceImageDefault, "m_Image", m_Info, m_Pixels, sizeof(m_Pixels),
                                       0, nullptr);
        transfer.TransferResourceImage(kStreamedResourceImage, "m_StreamData", m_StreamInfo, m_Samples,
                                       sizeof(m_Samples), 0, nullptr);
    }
    StreamingInfo m_Info;
    char m_Pixels[4] = {};
    // Streamed data: written to "resS", never copied back by the reader.
    StreamingInfo m_StreamInfo;
    char m_Samples[6] = {};
};

class SerializedFileTest : public testing::Test
{
protected:
    // Runs once before the first test of the suite. The tests that open files by path depend on
    // these services.
    static void SetUpTestSuite()
    {
        FileSystem::Start();
        InitializeAsyncReadManager();
    }
    void SetUp() override
    {
        EnsureObjectModelForTests();
        InitializeStdConverters();
    }
    // Runs even when an ASSERT has left the test early, so the layout switch cannot leak into the
    // next test. It also runs before the fixture's members are destroyed, so the converter is
    // still installed while the objects go away.
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        EvolvingAsset::s_NewLayout = false;
    }
    // For engine classes; the object comes from Produce and Reset alone. The classes defined in
    // this file go through MakeTest and CreateObjectFromCode instead.
    template <class T>
    T* Make()
    {
        T* object = MakeObject<T>();
        m_Objects.push_back(object);
        return object;
    }
    template <class T>
    T* MakeTest()
    {
        T* object = CreateObjectFromCode<T>(kAwakeDefault);
        m_Objects.push_back(object);
        return object;
    }

    // Each object created by Make or MakeTest is destroyed from here, so a test must not destroy
    // one itself. Objects made in a loop pile up until the test ends.
    std::vector<Object*> m_Objects;
    // Installed when the fixture is constructed, so references can be resolved from the first line
    // of a test.
    PathIDConverter m_Converter;
};

struct FormatCase
{
    int version;
    bool bigEndian;
    bool typeTrees;
};

// Gives 30 cases: the five versions below 13 in two byte orders with trees make 10, and the five
// from 13 on, in two byte orders with and without trees, make 20.
std::vector<FormatCase> AllFormats()
{
    std::vector<FormatCase> cases;
    for (int version : {5, 8, 9, 10, 11, 13, 14, 15, 16, 17})
        for (bool bigEndian : {false, true})
            for (bool typeTrees : {true, false})
                // Files before 13 always carry type trees.
                if (typeTrees || version >= 13)
                    cases.push_back({version, bigEndian, typeTrees});
    return cases;
}
} // namespace

IMPLEMENT_OBJECT_SERIALIZE(EvolvingAsset)
IMPLEMENT_OBJECT_SERIALIZE(ImageAsset)

TEST_F(SerializedFileTest, EngineObjectsRoundTripInEveryFormat)
{
    for (const FormatCase& format : AllFormats())
    {
        SCOPED_TRACE(testing::Message()
                     << "format " << format.version << (format.bigEndian ? " big" : " little")
                     << (format.typeTrees ? " with trees" : " without trees"));
        // Objects of the previous round are still alive, but their path IDs must not resolve any
        // more.
        m_Converter.Clear();
        GameObject* go = Make<GameObject>();
        Transform* parent = Make<Transform>();
        Transform* child = Make<Transform>();
        TagManager* tags = Make<TagManager>();
        go->SetName("Player");
        go->SetLayer(9);
        // The link is built by hand, so both halves are needed: the entry in the container here
        // and the back pointer set on the transform next.
        go->GetComponentContainerInternal().push_back({parent->GetRuntimeTypeIndex(), parent});
        parent->SetGameObjectInternal(go);
        parent->m_LocalPosition = Vector3f(1, 2, 3);
        parent->m_LocalScale = Vector3f(4, 5, 6);
        TransformTestAccess::Link(*parent, *child);
        // These components are exact in binary floating point, which lets the checks after reading
        // compare with plain equality.
        child->m_LocalPosition = Vector3f(-7, 0.5f, 8);
        tags->RegisterTag(TagManager::kFirstUserTag, "Enemy");
        tags->RegisterLayer(8, "Water");
        // The path IDs must equal those given to AddObject below, and must be mapped before
        // writing, because references are stored as the path IDs the converter returns. A negative
        // and a large ID are among them.
        m_Converter.Map(go->GetInstanceID(), 1);
        m_Converter.Map(parent->GetInstanceID(), 2);
        m_Converter.Map(child->GetInstanceID(), -3);
        m_Converter.Map(tags->GetInstanceID(), 1000000);

        SerializedFileWriteOptions options;
        options.version = format.version;
        options.bigEndian = format.bigEndian;
        options.typeTrees = format.typeTrees;
        SerializedFileWriter writer(options);
        // Added in the order 1000000, 2, 1, -3, which is neither the order of creation nor that of
        // the IDs.
        ASSERT_TRUE(writer.AddObject(1000000, *tags));
        ASSERT_TRUE(writer.AddObject(2, *parent));
        ASSERT_TRUE(writer.AddObject(1, *go));
        ASSERT_TRUE(writer.AddObject(-3, *child));
        dynamic_array<uint8_t> bytes;
        ASSERT_TRUE(writer.Write(bytes));

        OpenedFile file;
        OpenSerializedBytes(file, bytes);
        ASSERT_EQ(file.result, kSerializedFileReadOk);
        EXPECT_EQ(file->GetVersion(), format.version);
        EXPECT_EQ(file->IsBigEndian(), format.bigEndian);
        EXPECT_EQ(file->HasTypeTrees(), format.typeTrees);
        // Among the listed versions only 5 lies below 7, so it is the one expected to report an
        // empty engine version.
        EXPECT_EQ(file->GetEngineVersion(), format.version >= 7 ? "5.5.5f1" : "");
        ASSERT_EQ(file->GetObjects().size(), 4u);
        // The object table is ordered by signed path ID: -3 comes first although it was added
        // last.
        EXPECT_EQ(file->GetObjects()[0].pathID, -3);
        EXPECT_EQ(file->GetHighestID(), 1000000);
        EXPECT_EQ(file->GetClassID(1), int32_t(kClassGameObject));
        EXPECT_EQ(file->GetType(2), TypeOf<Transform>());
        EXPECT_EQ(file->GetClassID(1000000), int32_t(kClassTagManager));
        EXPECT_EQ(file->GetTypeTree(1) != nullptr, format.typeTrees);

        // Fresh objects stand for the path IDs while reading.
        m_Converter.Clear();
        GameObject* goIn = Make<GameObject>();
        Transform* parentIn = Make<Transform>();
        Transform* childIn = Make<Transform>();
        TagManager* tagsIn = Make<TagManager>();
        m_Converter.Map(goIn->GetInstanceID(), 1);
        m_Converter.Map(parentIn->GetInstanceID(), 2);
        m_Converter.Map(childIn->GetInstanceID(), -3);
        m_Converter.Map(tagsIn->GetInstanceID(), 1000000);
        // Starts as the opposite of the expected value, so the check proves that ReadObject wrote
        // the flag. False means the stored layout matched and the type-tree reader was not needed.
        bool safe = true;
        file->ReadObject(1, kObjectCreateDefault, true, &safe, *goIn);
        EXPECT_FALSE(safe);
        file->ReadObject(2, kObjectCreateDefault, true, &safe, *parentIn);
        file->ReadObject(-3, kObjectCreateDefault, true, &safe, *childIn);
        file->ReadObject(1000000, kObjectCreateDefault, true, &safe, *tagsIn);
        EXPECT_FALSE(safe);

        EXPECT_STREQ(goIn->GetName(), "Player");
        EXPECT_EQ(goIn->GetLayer(), 9);
        EXPECT_TRUE(goIn->IsPersistent());
        ASSERT_EQ(goIn->GetComponentCount(), 1);
        // The stored reference holds path ID 2, which now maps to parentIn; getting the original
        // parent here would mean the old mapping was still in use.
        EXPECT_EQ(goIn->GetComponentPtrAtIndex(0), parentIn);
        EXPECT_EQ(parentIn->GetGameObjectPtr(), goIn);
        EXPECT_EQ(parentIn->m_LocalPosition, Vector3f(1, 2, 3));
        EXPECT_EQ(parentIn->m_LocalScale, Vector3f(4, 5, 6));
        ASSERT_EQ(parentIn->GetChildren().size(), 1u);
        EXPECT_EQ(parentIn->GetChildren()[0], childIn);
        EXPECT_EQ(childIn->GetParent(), parentIn);
        EXPECT_EQ(childIn->m_LocalPosition, Vector3f(-7, 0.5f, 8));
        EXPECT_EQ(tagsIn->TagToString(TagManager::kFirstUserTag), "Enemy");
        EXPECT_EQ(tagsIn->LayerToString(8), "Water");

        // The links are cleared so that destruction does not walk a hierarchy that was never built.
        for (Transform* transform : {parent, child, parentIn, childIn})
        {
            TransformTestAccess::Children(*transform).clear();
            TransformTestAccess::SetFather(*transform, nullptr);
        }
    }
}

TEST_F(SerializedFileTest, ChangedLayoutIsReadThroughTheStoredTree)
{
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big" : "little");
        EvolvingAsset::s_NewLayout = false;
        EvolvingAsset* source = MakeTest<EvolvingAsset>();
        source->SetName("Crate");
        source->m_Count = -12;
        source->m_Weight = 2.5;
        SerializedFileWriteOptions options;
        options.bigEndian = bigEndian;
        SerializedFileWriter writer(options);
        // One object is stored under two path IDs, giving two entries of the same type. The second
        // read then meets a type whose layout has already been compared.
        ASSERT_TRUE(writer.AddObject(7, *source));
        ASSERT_TRUE(writer.AddObject(8, *source));
        dynamic_array<uint8_t> bytes;
        ASSERT_TRUE(writer.Write(bytes));

        OpenedFile file;
        OpenSerializedBytes(file, bytes);
        ASSERT_EQ(file.result, kSerializedFileReadOk);
        // Flipped only after the bytes are written, so the stored tree describes the old layout
        // while the class now transfers the new one.
        EvolvingAsset::s_NewLayout = true;
        for (int64_t pathID : {7, 8})
        {
            EvolvingAsset* target = MakeTest<EvolvingAsset>();
            target->m_Added = 99; // Reset before the safe read gives it back its default
            // Starts false, so true can only come from ReadObject reporting that it went through
            // the type tree.
            bool safe = false;
            LogCapture log;
            EXPECT_NE(file->ReadObject(pathID, kObjectCreateDefault, false, &safe, *target), nullptr);
            EXPECT_TRUE(safe);
            EXPECT_STREQ(target->GetName(), "Crate");
            EXPECT_EQ(target->m_Count, -12);
            // The value was stored as a float and widened to a double; 2.5 is exact in both, so
            // equality holds.
            EXPECT_EQ(target->m_Weight, 2.5);
            // The stored tree has no m_Added, so the default from Reset remains rather than the 99
            // set above.
            EXPECT_EQ(target->m_Added, 42);
            EXPECT_EQ(log.Text(), "");
        }
        // Compared once per type, not per object.
        EXPECT_EQ(file->GetTypes()[0].compatibility, SerializedFile::kTypeNeedsSafeRead);
        EvolvingAsset::s_NewLayout = false;
    }
}

TEST_F(SerializedFileTest, ResourceImagesServeBothByteOrders)
{
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big" : "little");
        ImageAsset* source = MakeTest<ImageAsset>();
        // Set by hand, since no resourceImagePath is given below and the writer therefore stores
        // this info as it stands. Offset 2 and size 4 select "cdef" from the image "abcdefgh".
        source->m_Info.offset = 2;
        source->m_Info.size = 4;
        source->m_Info.path = "test.assets.res";
        SerializedFileWriteOptions options;
        options.bigEndian = bigEndian;
        options.typeTrees = false;
        SerializedFileWriter writer(options);
        ASSERT_TRUE(writer.AddObject(1, *source));
        dynamic_array<uint8_t> bytes;
        ASSERT_TRUE(writer.Write(bytes));

        ResourceImageGroup images;
        images.resourceImages[kResourceImageDefault] = ZELTA_NEW(ResourceImage, kMemResource)();
        // The image is supplied from memory under the name stored in m_Info, so nothing has to
        // exist on disk. Its bytes are plain data and read the same in both byte orders.
        images.resourceImages[kResourceImageDefault]->Assign("test.assets.res", "abcdefgh", 8);
        OpenedFile file;
        OpenSerializedBytes(file, bytes, kNoTransferInstructionFlags, 0, SerializedFile::kReadToFileEnd,
                            images);
        ASSERT_EQ(file.result, kSerializedFileReadOk);
        ImageAsset* target = MakeTest<ImageAsset>();
        // The safe-read flag is optional; null is accepted when the caller does not need it.
        file->ReadObject(1, kObjectCreateDefault, true, nullptr, *target);
        EXPECT_EQ(std::string(target->m_Pixels, 4), "cdef");
    }
}

TEST_F(SerializedFileTest, WrittenResourceImagesRoundTripThroughTheirFiles)
{
    // The process ID keeps test runs going on at the same time from sharing files.
    const std::string path =
        std::filesystem::temp_directory_path() / ("zelta-sf-images-" + std::to_string(getpid()) + ".assets");
    // Returns the whole file as a string, zero bytes included. A file that cannot be opened gives
    // an empty string, which fails the comparisons below.
    const auto fileBytes = [](const std::string& name)
    {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big" : "little");
        const char* pixels[] = {"abcd", "efgh"};
        const char* samples[] = {"123456", "789012"};
        SerializedFileWriteOptions options;
        options.bigEndian = bigEndian;
        // With this path set, the writer collects the bulk bytes into image files named after it
        // and fills in the stored StreamingInfo itself.
        options.resourceImagePath = path.c_str();
        SerializedFileWriter writer(options);
        ImageAsset* sources[2];
        for (int i = 0; i < 2; ++i)
        {
            sources[i] = MakeTest<ImageAsset>();
            std::memcpy(sources[i]->m_Pixels, pixels[i], 4);
            std::memcpy(sources[i]->m_Samples, samples[i], 6);
            ASSERT_TRUE(writer.AddObject(i + 1, *sources[i]));
        }
        {
            LogCapture log;
            // The stored StreamingInfo already names images beside the original path, so writing
            // under another name is refused. The refusal leaves the writer usable: the same one
            // succeeds with the right path next.
            EXPECT_FALSE(writer.WriteToFile((path + ".other").c_str()));
            EXPECT_TRUE(log.Contains("were written for"));
        }
        ASSERT_TRUE(writer.WriteToFile(path.c_str()));
        // Pieces start on 16-byte boundaries; an image nobody wrote to is not created.
        EXPECT_EQ(fileBytes(path + ".res"), std::string("abcd") + std::string(12, '\0') + "efgh");
        // The first piece takes 6 bytes and 10 zeros fill it up to 16, where the second begins.
        // Nothing is padded after the last piece, so the image ends at 22 bytes.
        EXPECT_EQ(fileBytes(path + ".resS"), std::string("123456") + std::string(10, '\0') + "789012");
        EXPECT_FALSE(std::filesystem::exists(path + ".resG"));
        // The objects written from keep their own StreamingInfo.
        EXPECT_EQ(sources[1]->m_Info.size, 0u);

        ResourceImageGroup images;
        // The images are loaded first because InitializeRead takes the finished group.
        SerializedFile::LoadResourceImages(path.c_str(), images);
        // Held as a plain pointer, so it needs the explicit Release at the end of the round.
        SerializedFile* file = ZELTA_NEW(SerializedFile, kMemSerializedFile)();
        ASSERT_EQ(file->InitializeRead(path.c_str(), images, FileCacherRead::kSerializedFileCacheSize, 2,
                                       kNoTransferInstructionFlags),
                  kSerializedFileReadOk);
        for (int i = 0; i < 2; ++i)
        {
            ImageAsset* target = MakeTest<ImageAsset>();
            file->ReadObject(i + 1, kObjectCreateDefault, true, nullptr, *target);
            EXPECT_EQ(std::string(target->m_Pixels, 4), pixels[i]);
            // Each image counts its own offsets: the second object's pixels and samples both start
            // at 16, in .res and .resS respectively.
            EXPECT_EQ(target->m_Info.offset, uint32_t(16 * i));
            EXPECT_EQ(target->m_StreamInfo.offset, uint32_t(16 * i));
            EXPECT_EQ(target->m_StreamInfo.size, 6u);
            EXPECT_EQ(std::string(target->m_StreamInfo.path.c_str()), path + ".resS");
            // Follows the stored path, offset and size the way an owner of streamed data would:
            // for the second object, 6 bytes from offset 16 are "789012".
            EXPECT_EQ(fileBytes(target->m_StreamInfo.path.c_str()).substr(target->m_StreamInfo.offset, 6),
                      samples[i]);
            // The streamed bytes are the owner's to fetch: the reader leaves its buffer alone.
            EXPECT_EQ(std::string(target->m_Samples, 6), std::string(6, '\0'));
        }
        file->Release();
    }
    // The empty extension stands for the serialized file itself; .resG is left out because it was
    // never created.
    for (const char* extension : {"", ".res", ".resS"})
        std::remove((path + extension).c_str());
}

TEST_F(SerializedFileTest, QueriesAndAbsentObjects)
{
    GameObject* go = Make<GameObject>();
    SerializedFileWriter writer;
    ASSERT_TRUE(writer.AddObject(5, *go));
    // A class the engine does not know is listed but cannot be produced.
    const int unknown = writer.AddType(9999, nullptr);
    // The length is passed explicitly because the content is nothing but zero bytes. GetByteSize
    // must later report the same 4.
    writer.AddObjectBytes(9, unknown, "\0\0\0\0", 4);
    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(writer.Write(bytes));

    OpenedFile file;
    OpenSerializedBytes(file, bytes);
    ASSERT_EQ(file.result, kSerializedFileReadOk);
    EXPECT_TRUE(file->IsAvailable(5));
    EXPECT_FALSE(file->IsAvailable(6));
    // An absent path ID is answered with class -1 rather than an error.
    EXPECT_EQ(file->GetClassID(6), -1);
    EXPECT_EQ(file->GetByteSize(9), 4u);
    std::vector<int64_t> all, creatable;
    // The unchecked list holds both IDs; the other leaves out 9, whose class 9999 cannot be
    // produced.
    file->GetAllFileIDsUnchecked(all);
    file->GetAllFileIDs(creatable);
    EXPECT_EQ(all, (std::vector<int64_t>{5, 9}));
    EXPECT_EQ(creatable, (std::vector<int64_t>{5}));
    int32_t classID = 0;
    LocalSerializedObjectIdentifier script;
    // Starts as a different label, so the comparison below shows that GetProduceData filled it in.
    MemLabelId label = kMemDefault;
    ASSERT_TRUE(file->GetProduceData(5, classID, script, label));
    EXPECT_EQ(classID, int32_t(kClassGameObject));
    // File index -1 marks an object without a script; 0 would refer to the file itself.
    EXPECT_EQ(script.localSerializedFileIndex, -1);
    EXPECT_EQ(label.identifier, kMemBaseObject.identifier);
    EXPECT_FALSE(file->GetProduceData(6, classID, script, label));

    GameObject* target = Make<GameObject>();
    // A name set beforehand reveals whether the failed read changed the target.
    target->SetName("Untouched");
    EXPECT_EQ(file->ReadObject(6, kObjectCreateDefault, true, nullptr, *target), nullptr);
    EXPECT_STREQ(target->GetName(), "Untouched");
    // Another class's bytes are refused.
    Transform* wrong = Make<Transform>();
    LogCapture log;
    // Path 5 holds a GameObject, class 1, so reading it into a Transform must return null and log
    // the mismatch instead of interpreting the bytes.
    EXPECT_EQ(file->ReadObject(5, kObjectCreateDefault, true, nullptr, *wrong), nullptr);
    EXPECT_TRUE(log.Contains("is stored as class 1"));

    // Shared holders: the file lives until the last release.
    file->Retain();
    // Only gives back the reference just taken. The one from creation stays with OpenedFile, which
    // releases it at the end, so the two calls here must stay balanced.
    file->Release();
    EXPECT_TRUE(file->IsAvailable(5));
}

TEST_F(SerializedFileTest, EmbeddedFileOnDiskIsReadAtItsOffset)
{
    GameObject* go = Make<GameObject>();
    go->SetName("Embedded");
    SerializedFileWriter writer;
    ASSERT_TRUE(writer.AddObject(1, *go));
    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(writer.Write(bytes));

    const std::string path =
        std::filesystem::temp_directory_path() / ("zelta-sf-" + std::to_string(getpid()));
    // 1000 is 62 * 16 + 8, so a position aligned to 16 within the serialized file is not aligned
    // within the file on disk. Offsets must be taken from the start of the embedded part.
    const size_t prefix = 1000;
    {
        // The enclosing block closes the stream, so that all bytes have reached the file before it
        // is opened for reading.
        std::ofstream out(path, std::ios::binary);
        out << std::string(prefix, 'x');
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Foreign bytes follow as well, so the end of the file on disk is not the end of the
        // serialized data.
        out << std::string(50, 'y');
    }
    {
        SerializedFile* file = ZELTA_NEW(SerializedFile, kMemSerializedFile)();
        // Both limits are positions in the file on disk: the end is prefix plus the size, not the
        // size alone.
        EXPECT_EQ(file->InitializeRead(path.c_str(), ResourceImageGroup(),
                                       FileCacherRead::kSerializedFileCacheSize, 2,
                                       kNoTransferInstructionFlags, prefix, prefix + bytes.size()),
                  kSerializedFileReadOk);
        GameObject* target = Make<GameObject>();
        file->ReadObject(1, kObjectCreateDefault, true, nullptr, *target);
        EXPECT_STREQ(target->GetName(), "Embedded");
        file->Release();
    }
    {
        // Fewer than 20 bytes after the read offset: the check counts from the offset.
        LogCapture log;
        SerializedFile* file = ZELTA_NEW(SerializedFile, kMemSerializedFile)();
        // The file on disk is prefix + size + 50 bytes long, so starting at prefix + size + 40
        // leaves 10 bytes. The whole file is far longer than 20, so a check of its total length
        // would not catch this.
        EXPECT_EQ(file->InitializeRead(path.c_str(), ResourceImageGroup(),
                                       FileCacherRead::kSerializedFileCacheSize, 2,
                                       kNoTransferInstructionFlags, prefix + bytes.size() + 40),
                  kSerializedFileReadFailed);
        EXPECT_TRUE(log.Contains("shorter than a header"));
        // A failed InitializeRead does not free the file; the caller still holds its reference and
        // must release it.
        file->Release();
    }
    std::remove(path.c_str());
}
