// The values owned by managed curves, gradients and offsets that are still alive when the runtime
// stops are freed then: no finalizer runs after it.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Mono/MonoHost.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Serialization/ManagedFieldAccess.h"
#include "Runtime/Mono/Serialization/SerializedValueBindings.h"
#include "Tests/Runtime/Mono/MonoTestSupport.h"

namespace
{
// In a process of its own: after CleanupMono the runtime is gone for good.
TEST(WrappedValueShutdownChild, LiveValuesAreFreedWhenTheRuntimeStops)
{
    if (!IsMonoChildProcess())
        GTEST_SKIP()
            << "runs in the child process of WrappedValueShutdown.LiveValuesAreFreedWhenTheRuntimeStops";
    EnsureObjectModelForTests();
    ASSERT_TRUE(InitializeMonoFromMain({kTestManagedDir}, nullptr, 0, nullptr, false));
    ManagerContextInitializeClasses();
    MonoManager* manager = CreateTestMonoManager(TestAssemblyNames());
    const size_t before = GetLiveWrappedValueCount();
    MonoImage* engine = mono_class_get_image(GetCoreScriptingClasses().object);
    uint32_t handles[3] = {};
    const char* const names[] = {"AnimationCurve", "Gradient", "RectOffset"};
    for (int i = 0; i < 3; ++i)
    {
        MonoObject* value =
            CreateDefaultManagedInstance(mono_class_from_name(engine, "ZeltaEngine", names[i]));
        ASSERT_NE(value, nullptr) << names[i];
        // Held to the end: the collector never finalizes it.
        handles[i] = mono_gchandle_new(value, false);
    }
    EXPECT_EQ(GetLiveWrappedValueCount(), before + 3);
    DestroySingleObject(manager);
    CleanupMono();
    EXPECT_EQ(GetLiveWrappedValueCount(), 0u);
    (void)handles;
}

TEST(WrappedValueShutdown, LiveValuesAreFreedWhenTheRuntimeStops)
{
    EXPECT_EQ(RunInChildProcess("WrappedValueShutdownChild.LiveValuesAreFreedWhenTheRuntimeStops"), 0);
}
} // namespace
