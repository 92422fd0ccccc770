/*
 * Writes settings files into a temporary folder and reads them back through the real loading path.
 * A test first writes a file, either from hand-made bytes or from live objects, then calls Load
 * with the same name and an object's file ID. Loaded objects are remembered so that teardown can
 * destroy them while the persistent manager still exists. The services are started in a fixed
 * order and shut down in the reverse one.
 */
#pragma once
// A scratch data folder with its own persistent manager, in which tests write global managers files
// with the engine's serialized file writer and load the settings managers back from them.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Serialize/ObjectBytes.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/VirtualFileSystem/AsyncReadManager.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"

class SettingsFileTest : public testing::Test
{
protected:
    // One object to be written as it stands. The tree is a borrowed pointer and must stay valid
    // until the file is written; null means the object has none.
    struct RawObject
    {
        int64_t fileID;
        int32_t classID;
        std::vector<uint8_t> bytes;
        const TypeTree* tree = nullptr;
    };

    void SetUp() override
    {
        EnsureObjectModelForTests();
        FileSystem::Start();
        InitializeAsyncReadManager();
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/zelta-settings-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_DataFolder = pattern;
        InitPathNamePersistentManager(m_DataFolder.c_str());
    }

    void TearDown() override
    {
        for (Object* object : m_Loaded)
        {
            if (object != nullptr && Object::IDToPointer(object->GetInstanceID()) == object)
                DestroySingleObject(object);
        }
        CleanupPersistentManager();
        CleanupAsyncReadManager();
        FileSystem::Shutdown();
        const std::string command = "rm -rf '" + m_DataFolder + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }

    std::string Path(const std::string& name) const { return m_DataFolder + "/" + name; }

    // Objects given as raw bytes, with a type tree each or none at all.
    void WriteRawFile(const std::string& name, const std::vector<RawObject>& objects, bool typeTrees)
    {
        SerializedFileWriteOptions options;
        // This switch holds for the whole file, while the tree of each object is handed over with
        // its type below.
        options.typeTrees = typeTrees;
        SerializedFileWriter writer(options);
        for (const RawObject& object : objects)
        {
            const int type = writer.AddType(object.classID, object.tree);
            writer.AddObjectBytes(object.fileID, type, object.bytes.data(), object.bytes.size());
        }
        // A failed ASSERT returns from this helper only, so the calling test carries on.
        ASSERT_TRUE(writer.WriteToFile(Path(name).c_str()));
    }

    // Engine objects, written by their Transfer with generated type trees.
    void WriteObjectsFile(const std::string& name, const std::vector<std::pair<int64_t, Object*>>& objects)
    {
        // Registering the file name yields the index that is made the active namespace while the
        // objects are added. It goes back to -1 before the file is written.
        PersistentManager& manager = GetPersistentManager();
        manager.Lock();
        const int32_t self = manager.InsertPathNameInternal(name.c_str(), true);
        manager.Unlock();
        manager.SetActiveNameSpace(self, 1);
        SerializedFileWriter writer;
        for (const auto& object : objects)
            ASSERT_TRUE(writer.AddObject(object.first, *object.second));
        manager.SetActiveNameSpace(-1, 1);
        ASSERT_TRUE(writer.WriteToFile(Path(name).c_str()));
    }

    // Turns a file name and file ID into an instance ID and forces the object to load. The result
    // is null both when nothing loads and when the object is not a T.
    template <class T>
    T* Load(const std::string& name, int64_t fileID)
    {
        const int32_t instanceID =
            GetPersistentManager().GetInstanceIDFromPathAndFileID(name.c_str(), fileID);
        Object* object = PPtr<Object>(instanceID).ForceLoadPtr();
        if (object == nullptr)
            return nullptr;
        // Recorded before the type check, so an object of the wrong type is still destroyed in
        // teardown.
        m_Loaded.push_back(object);
        return object->IsDerivedFrom<T>() ? static_cast<T*>(object) : nullptr;
    }

    // Uses EXPECT because gtest's ASSERT macros do not work in a function that returns a value.
    static std::vector<uint8_t> BytesOf(Object& object)
    {
        dynamic_array<uint8_t> bytes;
        EXPECT_TRUE(WriteObjectToVector(object, bytes));
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }

    std::string m_DataFolder;
    std::vector<Object*> m_Loaded;
};
