#include "Runtime/BaseClasses/BatchDelete.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <string>
#include <thread>
#include <vector>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"

namespace
{
class BatchDeletion : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelForTests();
        InitializeBatchDelete();
    }
    void TearDown() override { CleanupBatchDelete(); }
};

// Destructors run on the deletion thread after the main thread removed the objects from the map;
// an identifier listed twice (fault: freed twice) is destroyed once.
TEST_F(BatchDeletion, ManyObjectsWithRepeatedIdentifiers)
{
    const int destroyedBefore = TestObject::s_Destroyed;
    std::vector<int32_t> ids;
    for (int i = 0; i < 600; ++i)
        ids.push_back(CreateObjectFromCode<TestObject>()->GetInstanceID());
    // Repeats inside one batch and across batches, plus identifiers of nothing.
    std::vector<int32_t> request = ids;
    request.insert(request.begin() + 10, ids[3]);
    request.push_back(ids[599]);
    request.push_back(ids[0]);
    request.push_back(-2);
    request.push_back(0);
    BatchDeleteObjectInternal(request.data(), request.size());
    for (int32_t id : ids)
        EXPECT_EQ(Object::IDToPointer(id), nullptr);
    CleanupBatchDelete();
    EXPECT_FALSE(HasBatchDeleteObjects());
    EXPECT_EQ(TestObject::s_Destroyed - destroyedBefore, 600);
    InitializeBatchDelete();
}

char gDestructorThreadName[16];

void RecordDestructorThreadName()
{
    pthread_getname_np(pthread_self(), gDestructorThreadName, sizeof(gDestructorThreadName));
}

// The frees run on an engine thread below normal priority, under the thread's system name.
TEST_F(BatchDeletion, DestructorsRunOnTheNamedBelowNormalThread)
{
    const Thread* thread = GetBatchDeleteThread();
    ASSERT_NE(thread, nullptr);
    EXPECT_STREQ(thread->GetName(), "BatchDeleteObjects");
    EXPECT_EQ(thread->GetPriority(), kBelowNormalPriority);
    EXPECT_TRUE(thread->IsRunning());

    const int32_t id = CreateObjectFromCode<TestObject>()->GetInstanceID();
    TestObject::s_DestructorHook = RecordDestructorThreadName;
    BatchDeleteObjectInternal(&id, 1);
    // Joining the thread makes its write visible here.
    CleanupBatchDelete();
    TestObject::s_DestructorHook = nullptr;
    EXPECT_EQ(GetBatchDeleteThread(), nullptr);
    // The system keeps 15 characters of the name.
    EXPECT_EQ(std::string(gDestructorThreadName), std::string("BatchDeleteObjects").substr(0, 15));
    InitializeBatchDelete();
}

TEST_F(BatchDeletion, CollectorBatchesCommitWhenFull)
{
    const int destroyedBefore = TestObject::s_Destroyed;
    const uint32_t total = 300;
    BatchDelete batch = CreateBatchDelete(total);
    for (uint32_t i = 0; i < total; ++i)
        AddToBatchDelete(batch, CreateObjectFromCode<TestObject>(), total - i);
    CommitBatchDelete(batch);
    while (HasBatchDeleteObjects())
        std::this_thread::yield();
    EXPECT_EQ(TestObject::s_Destroyed - destroyedBefore, static_cast<int>(total));
}

// Every class with code can be created on a loading thread in mode 1 (which never writes the map),
// registered and woken on the main thread, or destroyed without ever being woken.
TEST_F(BatchDeletion, LoadingThreadCreationInModeOne)
{
    std::vector<const RTTI*> types;
    const RTTI::RuntimeTypeArray& all = TypeManager::Get().GetRuntimeTypes();
    for (uint32_t i = 0; i < all.count; ++i)
    {
        if (all.types[i]->GetFactory() != nullptr)
            types.push_back(all.types[i]);
    }
    ASSERT_FALSE(types.empty());
    const size_t before = Object::GetLoadedObjectCount();
    std::vector<Object*> created(types.size() * 2, nullptr);
    std::thread loader(
        [&]
        {
            for (size_t i = 0; i < created.size(); ++i)
                created[i] = Object::Produce(types[i / 2], static_cast<int32_t>(20000 + 2 * i),
                                             kMemBaseObject, kObjectCreateFromLoadingThread);
        });
    loader.join();
    EXPECT_EQ(Object::GetLoadedObjectCount(), before);
    for (size_t i = 0; i < created.size(); ++i)
    {
        ASSERT_NE(created[i], nullptr) << types[i / 2]->GetName();
        EXPECT_EQ(Object::IDToPointer(created[i]->GetInstanceID()), nullptr);
        if (i % 2 == 0)
        {
            ASSERT_TRUE(Object::RegisterInstanceID(created[i]));
            EXPECT_EQ(Object::IDToPointer(created[i]->GetInstanceID()), created[i]);
            EXPECT_TRUE(created[i]->IsDerivedFrom(types[i / 2]));
            created[i]->Reset();
            created[i]->AwakeFromLoad(
                static_cast<AwakeFromLoadMode>(kAwakeLoadedFromFile | kAwakeLoadedOnThread));
        }
    }
    std::vector<int32_t> ids;
    for (size_t i = 0; i < created.size(); i += 2)
        ids.push_back(created[i]->GetInstanceID());
    BatchDeleteObjectInternal(ids.data(), ids.size());
    for (size_t i = 1; i < created.size(); i += 2)
        DeleteObjectInternalFree(created[i]);
    EXPECT_EQ(Object::GetLoadedObjectCount(), before);
}
} // namespace
