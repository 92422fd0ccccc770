/*
 * Covers the per-class script cache: how a class is sorted into a script kind, which methods fill
 * its slots and messages, and how long the cache lives. FindOrCreateMonoScriptCache shares one
 * live cache per class and adds a reference on each call, while CreateMonoScriptCache builds a new
 * one, which the tests need when they look at messages logged during the build. Each reference
 * obtained has to be given back with Release. Apart from the test of the error texts, the tests
 * need the runtime started first, because they take their classes from the fixture assembly.
 */
#include "Runtime/Mono/MonoScriptCache.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Tests/Runtime/Mono/MonoTestSupport.h"

namespace
{
// Owns one cache reference for the length of a scope, so the reference is given back when a loop
// pass ends. A null class is accepted too and yields a cache whose kind is script missing.
struct CacheHolder
{
    explicit CacheHolder(MonoClass* klass, int32_t order = 0)
        : cache(FindOrCreateMonoScriptCache(klass, kScriptCacheRuntime, 0, order))
    {
    }
    ~CacheHolder() { cache->Release(); }
    MonoScriptCache* cache;
};

// Gives the method pointer that a slot is expected to hold. If no method matches, the result is
// null, which the tables read as "slot stays empty", so a misspelt fixture name would change what
// a row checks.
MonoMethod* DeclaredMethod(const char* className, const char* method, int parameters)
{
    return mono_class_get_method_from_name(FixtureClass(className), method, parameters);
}

TEST(MonoScriptCache, ScriptKinds)
{
    EnsureMonoForTests();
    struct Case
    {
        MonoClass* klass;
        MonoScriptType expected;
    };
    // The order of the kind checks matters: an interface is marked abstract in its metadata as
    // well, yet it has to be reported as an interface. The `1 in the generic's name is the number
    // of its type parameters, which belongs to the metadata name.
    const Case cases[] = {
        {FixtureClass("OwnUpdate"), kScriptTypeVudoRuvovirozDerived},
        {FixtureClass("SomeScriptable"), kScriptTypeScriptableObjectDerived},
        {FixtureClass("AbstractScript"), kScriptTypeClassIsAbstract},
        {FixtureClass("GenericScript`1"), kScriptTypeClassIsGeneric},
        {FixtureClass("IScriptInterface"), kScriptTypeClassIsInterface},
        {FixtureClass("PlainClass"), kScriptTypeClassNotDerivedFromVudoRuvovirozOrScriptableObject},
        {nullptr, kScriptTypeScriptMissing},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        CacheHolder holder(c.klass);
        EXPECT_EQ(holder.cache->scriptType, c.expected);
        // Only valid scripts get a method table.
        EXPECT_EQ(holder.cache->methods.empty(), !IsValidScriptType(c.expected));
    }
}

TEST(MonoScriptCache, MethodRules)
{
    EnsureMonoForTests();
    struct Case
    {
        const char* className;
        int slot;
        MonoMethod* expected;
        const char* error; // empty: nothing logged
    };
    // An error message does not by itself mean the method is dropped. Update with parameters is
    // logged and its slot stays empty, whereas Update as a coroutine is logged and still stored. A
    // static Update is passed over without a message. A coroutine Start fills two slots with the
    // same method.
    const Case cases[] = {
        // Its own Update beats the inherited one; the base's LateUpdate is still found.
        {"OwnUpdate", kUpdateSlot, DeclaredMethod("OwnUpdate", "Update", 0), ""},
        {"OwnUpdate", kLateUpdateSlot, DeclaredMethod("BaseWithUpdate", "LateUpdate", 0), ""},
        // The first declared overload fills the slot; one with parameters is refused and not kept.
        {"OverloadWithoutParameterFirst", kUpdateSlot,
         DeclaredMethod("OverloadWithoutParameterFirst", "Update", 0), ""},
        {"OverloadWithParameterFirst", kUpdateSlot, nullptr,
         "Script error (OverloadWithParameterFirst): Update() can not take parameters."},
        {"CoroutineStart", kStartSlot, DeclaredMethod("CoroutineStart", "Start", 0), ""},
        {"CoroutineStart", kStartCoroutineSlot, DeclaredMethod("CoroutineStart", "Start", 0), ""},
        {"CoroutineUpdate", kUpdateSlot, DeclaredMethod("CoroutineUpdate", "Update", 0),
         "Script error (CoroutineUpdate): Update() can not be a coroutine."},
        {"StaticUpdate", kUpdateSlot, nullptr, ""},
        {"SomeScriptable", kOnEnableSlot, DeclaredMethod("SomeScriptable", "OnEnable", 0), ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.className) + " slot " + std::to_string(c.slot));
        // The capture has to exist before the cache is built, because the method rules log during
        // the build.
        LogCapture log;
        // A fresh build each time, so that its messages are logged here.
        MonoScriptCache* built = CreateMonoScriptCache(FixtureClass(c.className), kScriptCacheRuntime, 0, 0);
        EXPECT_EQ(built->GetMethod(c.slot).method, c.expected);
        const std::string text = log.Text();
        // An empty error only rules out texts with "Script error"; other log output is allowed.
        if (c.error[0] == '\0')
            EXPECT_EQ(text.find("Script error"), std::string::npos) << text;
        else
            EXPECT_NE(text.find(c.error), std::string::npos) << text;
        built->Release();
    }
}

TEST(MonoScriptCache, MessageParameterRules)
{
    EnsureMonoForTests();
    // The error text may also be a mere warning: the deprecated message is logged and stored all
    // the same, so stored and error are checked independently.
    struct Case
    {
        const char* className;
        const MessageIdentifier* message;
        bool stored;
        const char* error;
    };
    // The parameter count is checked first, against 0 or 1, then whether this message takes a
    // parameter, then its type. RightMessageParameter appears twice because two of its messages
    // are looked up, each in a new build.
    const Case cases[] = {
        {"TwoParameterMessage", &kOnBecameVisible, false,
         "Script error: OnBecameVisible\nThe message must have 0 or 1 parameters.\nThe message will be "
         "ignored."},
        {"ParameterOnPlainMessage", &kOnBecameVisible, false,
         "Script error: OnBecameVisible\nThe message may not have any parameters.\nThe message will be "
         "ignored."},
        {"WrongMessageParameter", &kOnJointBreak, false,
         "Script error: OnJointBreak\nThis message parameter has to be of type: float\nThe message will be "
         "ignored."},
        {"RightMessageParameter", &kOnJointBreak, true, ""},
        {"RightMessageParameter", &kOnBecameVisible, true, ""},
        {"ObjectMessageParameter", &kOnJointBreak, true, ""},
        {"DeprecatedMessage", &kOnLevelWasLoaded, true,
         "OnLevelWasLoaded was found on DeprecatedMessage\nThis message has been deprecated"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className);
        LogCapture log;
        MonoScriptCache* cache = CreateMonoScriptCache(FixtureClass(c.className), kScriptCacheRuntime, 0, 0);
        // Messages are looked up by their ID, and a refused one leaves a null entry.
        EXPECT_EQ(!cache->GetMessageMethod(c.message->messageID).IsNull(), c.stored);
        const std::string text = log.Text();
        if (c.error[0] != '\0')
            EXPECT_NE(text.find(c.error), std::string::npos) << text;
        else
            EXPECT_EQ(text.find("Script error"), std::string::npos) << text;
        cache->Release();
    }
}

// One live cache per class, keyed by the whole class pointer; it goes with its last reference.
TEST(MonoScriptCache, SharedPerClassAndReleasedWithTheLastReference)
{
    EnsureMonoForTests();
    // Counts are compared with this starting value, since caches held elsewhere in the process may
    // be alive already.
    const size_t before = GetLiveMonoScriptCacheCount();
    MonoScriptCache* first =
        FindOrCreateMonoScriptCache(FixtureClass("OrderedScript"), kScriptCacheRuntime, 0, 0);
    // The order passed in is 0, which means "not given", so the attribute's -50 applies.
    EXPECT_EQ(first->executionOrder, -50) << "from the class's attribute";
    MonoScriptCache* second =
        FindOrCreateMonoScriptCache(FixtureClass("OrderedScript"), kScriptCacheRuntime, 0, 7);
    EXPECT_EQ(first, second);
    // The order belongs to the shared cache, so the 7 passed for the second reference is visible
    // through the first as well.
    EXPECT_EQ(first->executionOrder, 7) << "a non-zero order replaces the found cache's";
    EXPECT_EQ(first->referenceCount.load(), 2);
    MonoScriptCache* other =
        FindOrCreateMonoScriptCache(FixtureClass("OwnUpdate"), kScriptCacheRuntime, 0, 0);
    EXPECT_NE(other, first);
    // Three calls made two caches, as the second call found the first one's.
    EXPECT_EQ(GetLiveMonoScriptCacheCount(), before + 2);
    other->Release();
    // Both pointers name the same cache, so this takes its count from 2 to 1 and the cache stays
    // alive. It goes when the first reference is released below, which brings the live count back
    // to its start.
    second->Release();
    EXPECT_EQ(GetLiveMonoScriptCacheCount(), before + 1);
    first->Release();
    EXPECT_EQ(GetLiveMonoScriptCacheCount(), before);
    // A class without cache builds a new one.
    MonoScriptCache* again =
        FindOrCreateMonoScriptCache(FixtureClass("OrderedScript"), kScriptCacheRuntime, 0, 0);
    EXPECT_EQ(again->referenceCount.load(), 1);
    again->Release();
}

TEST(MonoScriptCache, ScriptTypeErrors)
{
    struct Case
    {
        MonoScriptType type;
        const char* name;
        const char* expected;
    };
    // The missing-script text leaves the name out, an empty name is shown as 'Unknown', and a
    // valid kind gives an empty text. No runtime is started here, because the formatting needs
    // just the kind and the name.
    const Case cases[] = {
        {kScriptTypeScriptMissing, "A", "The referenced script on this Behaviour is missing!"},
        {kScriptTypeClassIsGeneric, "A",
         "The class named 'A' is generic. Generic VudoRuvovirozs are not supported!"},
        {kScriptTypeClassIsInterface, "A",
         "The class named 'A' is an interface. The script can't be an interface!"},
        {kScriptTypeClassIsAbstract, "A",
         "The class named 'A' is abstract. The script class can't be abstract!"},
        {kScriptTypeClassDoesNotExist, "", "The class named 'Unknown' does not exist!"},
        {kScriptTypeClassNotDerivedFromVudoRuvovirozOrScriptableObject, "A",
         "The class named 'A' is not derived from VudoRuvoviroz or ScriptableObject!"},
        {kScriptTypeNotInitialized, "A", "The class named 'A' is not yet initialized!"},
        {kScriptTypeVudoRuvovirozDerived, "A", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatScriptTypeError(c.type, c.name), c.expected);
}
} // namespace
