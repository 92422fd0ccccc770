#pragma once
// Two-file fixtures for the persistent manager: small assets written with the engine's serialized
// file writer into a scratch data folder, read back through a fresh manager per test.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/ObjectQueries.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Serialize/ObjectSerializeRedirect.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializationSafetyCheck.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/VirtualFileSystem/AsyncReadManager.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"

// An asset with a value and one reference, standing in for a class of the table that has no code
// of its own here (so that each fixture object lands in that class's awake group).
class FileAsset : public NamedObject
{
public:
    static inline std::vector<std::string> s_AwakeLog;
    static inline bool s_AwokeInsideSerialization = false;
    // Run while the asset's fields are read (after the reference is read).
    static inline std::function<void(FileAsset&)> s_OnRead;

    FileAsset(MemLabelId label, ObjectCreationMode mode, const RTTI* type)
        : NamedObject(label, mode), m_Type(type)
    {
    }
    const RTTI* GetTypeInfoVirtualInternal() const override { return m_Type; }
    void AwakeFromLoad(AwakeFromLoadMode mode) override
    {
        s_AwokeInsideSerialization = IsInsideSerialization();
        s_AwakeLog.push_back(std::string(m_Type->className) + " " + std::to_string(m_Value) + "/" +
                             std::to_string(mode));
    }

    DECLARE_OBJECT_SERIALIZE()
public:
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Ref, "m_Ref");
        if (transfer.IsReading() && s_OnRead)
            s_OnRead(*this);
    }

    int32_t m_Value = 0;
    PPtr<Object> m_Ref;

private:
    const RTTI* m_Type;
};

template <RTTI& Record>
Object* ProduceFileAsset(MemLabelId label, ObjectCreationMode mode)
{
    return ZELTA_NEW(FileAsset, label)(label, mode, &Record);
}

// One object of a fixture file: local identifier, class record, value, and a reference by path and
// local identifier (an empty path for none).
struct FixtureObject
{
    int64_t local;
    RTTI* type;
    int32_t value;
    std::string refPath;
    int64_t refLocal;
};

class PersistentManagerTest : public testing::Test
{
protected:
    static inline RTTI* const kAssetTypes[] = {&ZeltaTypes::PhysicsMaterial2D, &ZeltaTypes::Material,
                                               &ZeltaTypes::Texture2D};

    void SetUp() override
    {
        EnsureObjectModelForTests();
        FileSystem::Start();
        InitializeAsyncReadManager();
        m_SavedFactories[0] = ZeltaTypes::PhysicsMaterial2D.factory;
        m_SavedFactories[1] = ZeltaTypes::Material.factory;
        m_SavedFactories[2] = ZeltaTypes::Texture2D.factory;
        ZeltaTypes::PhysicsMaterial2D.factory = &ProduceFileAsset<ZeltaTypes::PhysicsMaterial2D>;
        ZeltaTypes::Material.factory = &ProduceFileAsset<ZeltaTypes::Material>;
        ZeltaTypes::Texture2D.factory = &ProduceFileAsset<ZeltaTypes::Texture2D>;
        char pattern[] = "/tmp/zelta-persistent-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_DataFolder = pattern;
        FileAsset::s_AwakeLog.clear();
        FileAsset::s_OnRead = nullptr;
        InitPathNamePersistentManager(m_DataFolder.c_str());
    }

    void TearDown() override
    {
        FileAsset::s_OnRead = nullptr;
        DestroyAllAssets();
        CleanupPersistentManager();
        ZeltaTypes::PhysicsMaterial2D.factory = m_SavedFactories[0];
        ZeltaTypes::Material.factory = m_SavedFactories[1];
        ZeltaTypes::Texture2D.factory = m_SavedFactories[2];
        CleanupAsyncReadManager();
        FileSystem::Shutdown();
        const std::string command = "rm -rf '" + m_DataFolder + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }

    static void DestroyAllAssets()
    {
        for (RTTI* type : kAssetTypes)
        {
            ObjectList objects;
            FindObjectsOfType(type, objects);
            for (Object* object : objects)
                DestroySingleObject(object);
        }
    }

    std::string Path(const std::string& name) const { return m_DataFolder + "/" + name; }

    // Writes `objects` as the serialized file `name` of the data folder; references to other files
    // become its externals in order of first use.
    void WriteFixture(const std::string& name, const std::vector<FixtureObject>& objects)
    {
        PersistentManager& manager = GetPersistentManager();
        SerializedFileWriter writer;
        manager.Lock();
        const int32_t self = manager.InsertPathNameInternal(name.c_str(), true);
        manager.Unlock();
        std::vector<std::string> externals;
        manager.SetActiveNameSpace(self, 1);
        for (const FixtureObject& fixture : objects)
        {
            FileAsset asset(kMemBaseObject, kObjectCreateDefault, fixture.type);
            asset.m_Value = fixture.value;
            if (!fixture.refPath.empty())
            {
                asset.m_Ref = PPtr<Object>(
                    manager.GetInstanceIDFromPathAndFileID(fixture.refPath.c_str(), fixture.refLocal));
                if (fixture.refPath != name &&
                    std::find(externals.begin(), externals.end(), fixture.refPath) == externals.end())
                    externals.push_back(fixture.refPath);
            }
            ASSERT_TRUE(writer.AddObject(fixture.local, asset));
        }
        manager.SetActiveNameSpace(-1, 1);
        for (const std::string& external : externals)
        {
            FileIdentifier identifier;
            identifier.pathName = external.c_str();
            writer.AddExternal(identifier);
        }
        ASSERT_TRUE(writer.WriteToFile(Path(name).c_str()));
    }

    static FileAsset* Asset(int32_t instanceID)
    {
        return static_cast<FileAsset*>(PPtr<Object>(instanceID).ForceLoadPtr());
    }

    std::string m_DataFolder;
    RTTI::FactoryFunction m_SavedFactories[3] = {};
};
