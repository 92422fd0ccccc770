// A script behaviour's record: the engine's fields, then its managed instance's fields, through the
// same transfer functions as every native class.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/VudoRuvoviroz.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Serialize/ObjectBytes.h"
#include "Tests/Runtime/Mono/Serialization/SerializationTestSupport.h"

namespace
{
VudoRuvoviroz* NewBehaviour()
{
    return static_cast<VudoRuvoviroz*>(
        Object::Produce(TypeOf<VudoRuvoviroz>(), 0, kMemBaseObject, kObjectCreateDefault));
}

template <class Transfer>
void RedirectWrite(Object& object, dynamic_array<uint8_t>& bytes)
{
    MemoryCacheWriter sink(bytes);
    Transfer writer;
    writer.Init(kNoTransferInstructionFlags, BuildTargetSelection::InMemoryCopy()).InitWrite(sink);
    object.VirtualRedirectTransfer(writer);
    EXPECT_TRUE(writer.GetCachedWriter().CompleteWriting());
}

// The fields a behaviour's script was given are written by the engine's writer and load into a new
// behaviour, which gets the script and a running instance with those values.
TEST(ScriptBehaviourSerialization, FieldsFollowTheEngineRecord)
{
    MonoScript* script = MonoScript::CreateMonoScriptFromScriptingType(SerializationFixtureClass("AllKinds"));
    ASSERT_NE(script, nullptr);
    VudoRuvoviroz* source = NewBehaviour();
    source->SetScript(script);
    ASSERT_NE(source->GetInstance(), nullptr);
    CallMethod(source->GetInstance(), "Fill");
    SetFieldValue<MonoString*>(source->GetInstance(), "ascii", ZeltaStrToScriptingString("written"));
    EXPECT_TRUE(source->GetNeedsPerObjectTypeTree());

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    RedirectWrite<StreamedBinaryWrite<false>>(*source, bytes);
    VudoRuvoviroz* target = NewBehaviour();
    {
        MemoryCacheReader reader(bytes);
        StreamedBinaryRead<false> read;
        read.Init(kNoTransferInstructionFlags).InitRead(reader, 0, bytes.size());
        target->VirtualRedirectTransfer(read);
        EXPECT_FALSE(read.GetCachedReader().IsOutOfBounds());
        EXPECT_EQ(read.GetCachedReader().End(), bytes.size());
    }
    EXPECT_EQ(target->GetScript(), script);
    ASSERT_NE(target->GetInstance(), nullptr);
    EXPECT_NE(target->GetInstance(), source->GetInstance());
    EXPECT_EQ(GetStringField(target->GetInstance(), "ascii"), "written");
    EXPECT_EQ(GetFieldValue<int32_t>(target->GetInstance(), "s32"), -123456789);

    // Reading again into the behaviour that runs the script keeps its instance.
    MonoObject* instance = target->GetInstance();
    SetFieldValue<int32_t>(instance, "s32", 5);
    {
        MemoryCacheReader reader(bytes);
        StreamedBinaryRead<false> read;
        read.Init(kNoTransferInstructionFlags).InitRead(reader, 0, bytes.size());
        target->VirtualRedirectTransfer(read);
    }
    EXPECT_EQ(target->GetInstance(), instance);
    EXPECT_EQ(GetFieldValue<int32_t>(instance, "s32"), -123456789);

    // Copies (instantiation) go through the same record: a behaviour of another script is refused.
    VudoRuvoviroz* copy = NewBehaviour();
    EXPECT_TRUE(CopySerialized(*source, *copy));
    ASSERT_NE(copy->GetInstance(), nullptr);
    EXPECT_EQ(GetStringField(copy->GetInstance(), "ascii"), "written");
    MonoScript* otherScript =
        MonoScript::CreateMonoScriptFromScriptingType(SerializationFixtureClass("TenFields"));
    VudoRuvoviroz* other = NewBehaviour();
    other->SetScript(otherScript);
    {
        LogCapture log;
        EXPECT_FALSE(CopySerialized(*source, *other));
        EXPECT_TRUE(log.Contains("Source and Destination Types do not match"));
    }

    // The type tree shows the engine's fields, then the script's.
    TypeTree tree;
    GenerateTypeTree(*source, tree, kNoTransferInstructionFlags);
    const std::vector<std::string> names = ChildNames(tree.Root());
    ASSERT_GE(names.size(), 6u);
    EXPECT_EQ(
        std::vector<std::string>(names.begin(), names.begin() + 6),
        (std::vector<std::string>{"m_GameObject", "m_Enabled", "m_Script", "m_Name", "flag", "letter"}));

    DestroySingleObject(copy);
    DestroySingleObject(other);
    DestroySingleObject(otherScript);
    DestroySingleObject(source);
    DestroySingleObject(target);
    DestroySingleObject(script);
    GetScriptingManager().CollectGarbage();
}
} // namespace
