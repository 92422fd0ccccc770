/*
 * Checks the fixed-size callback lists, the global instance that holds such lists, and the loading
 * of modules. Small recorder functions append to one shared vector, so a test can compare both the
 * number and the order of the calls. The global callbacks and the module manager live as long as
 * the process, so their tests must cope with state left by other code and remove what they add.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Misc/CallbackArray.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Misc/ModuleManager.h"
#include "Tests/Runtime/BaseClasses/LogCapture.h"

namespace
{
// Outlives the single test, so a test clears it before recording.
std::vector<std::string> gCalls;

void First(int value)
{
    gCalls.push_back("first " + std::to_string(value));
}
void Second(int value)
{
    gCalls.push_back("second " + std::to_string(value));
}
// userData must point to a null-terminated string, as it is read as one.
void WithData(const void* userData, int value)
{
    gCalls.push_back(std::string(static_cast<const char*>(userData)) + " " + std::to_string(value));
}
void Counted()
{
    gCalls.push_back("x");
}

TEST(CallbackArray, InvokesInRegistrationOrderWithOrWithoutUserData)
{
    gCalls.clear();
    CallbackArray<int> list;
    static const char tag[] = "data";
    EXPECT_TRUE(list.Register(&Second));
    EXPECT_TRUE(list.Register(&WithData, tag));
    EXPECT_TRUE(list.Register(&First));
    list.Invoke(3);
    const std::vector<std::string> expected = {"second 3", "data 3", "first 3"};
    EXPECT_EQ(gCalls, expected);
    EXPECT_TRUE(list.IsRegistered(&First));
    EXPECT_TRUE(list.Unregister(&Second));
    // The entry is already gone, so a second removal reports false.
    EXPECT_FALSE(list.Unregister(&Second));
    // An entry with user data is removed by giving the function together with the same pointer.
    EXPECT_TRUE(list.Unregister(&WithData, tag));
    gCalls.clear();
    list.Invoke(4);
    EXPECT_EQ(gCalls, std::vector<std::string>{"first 4"});
}

// The same function is registered over and over, which shows that duplicates are kept as separate
// entries and each is invoked. The entry beyond the limit is refused, and the 64 before it stay
// usable.
TEST(CallbackArray, TheSixtyFifthEntryIsReportedAndDropped)
{
    gCalls.clear();
    CallbackArray<> list;
    for (int i = 0; i < kMaxCallback; ++i)
        ASSERT_TRUE(list.Register(&Counted));
    LogCapture log;
    EXPECT_FALSE(list.Register(&Counted));
    EXPECT_TRUE(log.Contains("Callback registration failed. Increase kMaxCallback."));
    EXPECT_EQ(list.GetCount(), 64);
    list.Invoke();
    EXPECT_EQ(gCalls.size(), 64u);
}

TEST(GlobalCallbacks, OneInstanceWithTheNamedLists)
{
    gCalls.clear();
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    EXPECT_EQ(&callbacks, &GlobalCallbacks::Get());
    callbacks.whilePaused.Register(&Counted);
    callbacks.whilePaused.Invoke();
    // The list belongs to the whole process, so a callback left here would also run for later
    // users of it.
    callbacks.whilePaused.Unregister(&Counted);
    EXPECT_EQ(gCalls.size(), 1u);
}

TEST(ModuleManager, RegistersTheLinkedModulesOnceInTheEngineOrder)
{
    int count = 0;
    const char* const* names = GetStaticModuleNames(count);
    const std::vector<std::string> expected = {"UI",
                                               "NEXO",
                                               "Animation",
                                               "ParticleSystem",
                                               "ParticlesLegacy",
                                               "Terrain",
                                               "AI",
                                               "TerrainPhysics",
                                               "Physics",
                                               "Physics2D",
                                               "Audio",
                                               "TextRendering",
                                               "Umbra",
                                               "IMGUI",
                                               "JSONSerialize",
                                               "Vehicles",
                                               "Cloth"};
    EXPECT_EQ(std::vector<std::string>(names, names + count), expected);
    // None of the modules is part of this build yet.
    EXPECT_EQ(RegisterStaticallyLinkedModules(), 0);

    // Static, because a lambda without captures can reach it.
    static int s_Loads = 0;
    ModuleManager& modules = ModuleManager::Get();
    // Other code in the same process may have loaded the modules already. Then the callback is not
    // registered and the count stays 0, which is why the last check accepts 0 as well as 1.
    if (!modules.IsLoaded())
    {
        modules.GetInitCallbacks().Register([](ModuleManager&) { ++s_Loads; });
        modules.Load();
    }
    // Loading again must not run the init callbacks a second time.
    modules.Load();
    EXPECT_TRUE(modules.IsLoaded());
    EXPECT_LE(s_Loads, 1);
}
} // namespace
