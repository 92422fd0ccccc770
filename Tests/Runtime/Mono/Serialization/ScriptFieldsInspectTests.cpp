// zelta-inspect shows a script behaviour's fields from the type tree the engine's writer stored with
// it, in its view of one stored object and in its scene view; the tool itself starts no managed
// runtime. The test lives here because writing the behaviour needs one.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/VudoRuvoviroz.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Tests/Runtime/Mono/Serialization/SerializationTestSupport.h"
#include "Tests/Runtime/Serialize/SerializedFileTestSupport.h"

namespace fs = std::filesystem;

namespace
{
int RunInspect(const std::string& arguments, std::string& output)
{
    const fs::path tool = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "Tools" /
                          "Inspect" / "zelta-inspect";
    output.clear();
    std::FILE* pipe = popen((tool.string() + " " + arguments + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) != 0)
        output.append(buffer, got);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ScriptFieldsInspect, JsonShowsScriptFieldsByTheirTypeTree)
{
    MonoScript* script =
        MonoScript::CreateMonoScriptFromScriptingType(SerializationFixtureClass("WrappedValues"));
    ASSERT_NE(script, nullptr);
    VudoRuvoviroz* behaviour = static_cast<VudoRuvoviroz*>(
        Object::Produce(TypeOf<VudoRuvoviroz>(), 0, kMemBaseObject, kObjectCreateDefault));
    behaviour->SetScript(script);
    ASSERT_NE(behaviour->GetInstance(), nullptr);
    CallMethod(behaviour->GetInstance(), "Fill");

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    {
        PathIDConverter paths;
        paths.Map(script->GetInstanceID(), 7);
        paths.Map(behaviour->GetInstanceID(), 8);
        SerializedFileWriter writer;
        EXPECT_TRUE(writer.AddObject(7, *script));
        EXPECT_TRUE(writer.AddObject(8, *behaviour));
        EXPECT_TRUE(writer.Write(bytes));
    }
    DestroySingleObject(behaviour);
    DestroySingleObject(script);
    GetScriptingManager().CollectGarbage();

    const fs::path path = fs::temp_directory_path() / ("zelta-inspect-script-" + std::to_string(getpid()));
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // The engine record, then the script's own fields with their values: one object of the file, and
    // the same among the objects a scene load gives.
    std::string output;
    const int status = RunInspect("serialized " + path.string() + " --object 8 --json", output);
    std::string scene;
    const int sceneStatus = RunInspect("scene " + path.string() + " --json", scene);
    fs::remove(path);
    ASSERT_EQ(status, 0) << output;
    ASSERT_EQ(sceneStatus, 0) << scene;
    const size_t behaviourAt = scene.find("\"class\": \"VudoRuvoviroz\"");
    ASSERT_NE(behaviourAt, std::string::npos) << scene;
    const char* const expected[] = {
        "\"m_PathID\": 7", "\"m_PreInfinity\": 1", "\"m_PostInfinity\": 0", "\"m_RotationOrder\": 4",
        "\"time\": 0.25",  "\"outSlope\": 2",      "\"m_Mode\": 1",         "\"m_NumColorKeys\": 3",
        "\"m_Left\": 100", "\"m_Top\": 9",         "\"after\": -5",
    };
    for (const char* text : expected)
    {
        EXPECT_NE(output.find(text), std::string::npos) << text << "\n" << output;
        EXPECT_NE(scene.find(text, behaviourAt), std::string::npos) << text << "\n" << scene;
    }
    EXPECT_LT(output.find("\"m_Name\""), output.find("\"curve\""));
    EXPECT_LT(scene.find("\"m_Name\"", behaviourAt), scene.find("\"curve\"", behaviourAt));
}
} // namespace
