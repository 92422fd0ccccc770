// zelta-inspect scene run as a program over scenes the engine wrote: the hierarchy view, the JSON
// view, the data folder references resolve in, and what it does with files it cannot load.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Tests/Runtime/Serialize/SceneFileTestSupport.h"

namespace fs = std::filesystem;

namespace
{
// One finished run of the tool: its exit code and the complete text of both streams, read back
// after the process has ended.
struct ToolRun
{
    // Exit codes are 0 to 255, so -1 stands apart from them and means the command did not exit
    // normally.
    int status = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened gives an empty string, the same as an empty one, so an empty
// capture alone does not show that the tool ran; the exit status has to be checked as well.
std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class InspectSceneTest : public SceneFileTest
{
protected:
    // Runs "zelta-inspect scene ARGUMENTS" with standard output and standard error kept apart.
    ToolRun Run(const std::string& arguments)
    {
        // The running test binary is found through /proc, so this needs Linux. One parent_path
        // drops the binary's name and the second its folder, which leads to the build root that
        // also holds Tools.
        const std::string tool = (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "Tools" /
                                  "Inspect" / "zelta-inspect")
                                     .string();
        // Both captures keep the same names from run to run; the shell's redirection truncates
        // them, so text from an earlier Run does not mix in.
        const std::string out = Path("tool.out"), err = Path("tool.err");
        // The arguments go to the shell unquoted: spaces separate them, and an empty string leaves
        // the command without a FILE, which the usage case below relies on.
        const std::string command = tool + " scene " + arguments + " >" + out + " 2>" + err;
        ToolRun run;
        const int status = std::system(command.c_str());
        // std::system returns a wait status, not an exit code, so it has to be unpacked. A shell
        // that cannot find the tool exits with 127, which matches no status expected here.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = ReadWhole(out);
        run.err = ReadWhole(err);
        return run;
    }
};

TEST_F(InspectSceneTest, PrintsTheHierarchyWithComponents)
{
    WriteStandardScene("level0");
    const ToolRun run = Run(Path("level0"));
    ASSERT_EQ(run.status, 0) << run.err;
    // The whole text is compared, so order and indentation count too. The 8 loaded objects are
    // four game objects with one Transform each. A level of depth adds two spaces (Root 2, Child
    // 4, Grandchild 6), and a component sits two further in than its game object.
    EXPECT_EQ(run.out, "scene: level0\n"
                       "loaded objects: 8\n"
                       "game objects: 4\n"
                       "  Root [GameObject 1], layer 0, tag 0\n"
                       "    - Transform [2]\n"
                       "    Child [GameObject 3], layer 0, tag 0\n"
                       "      - Transform [4]\n"
                       "      Grandchild [GameObject 5], layer 0, tag 0\n"
                       "        - Transform [6]\n"
                       "  Inactive [GameObject 7] (inactive), layer 0, tag 0\n"
                       "    - Transform [8]\n");
    EXPECT_EQ(run.err, "");
}

TEST_F(InspectSceneTest, JsonShowsEveryObjectAsItsClassReadIt)
{
    // The newline and the quotes are in the name because the two views escape them differently;
    // 1.5 is exact as a float, so it prints without rounding digits.
    Transform* root = MakeNode("Line\nBreak \"quoted\"", nullptr, Vector3f(1.5f, 2, 3));
    root->GetGameObject().SetLayer(5);
    Transform* child = MakeNode("Child", root, Vector3f(4, 5, 6));
    // The local ids are chosen by hand here, and the path ids and the father reference expected
    // below are these numbers.
    WriteScene("level0", {{1, &root->GetGameObject()}, {2, root}, {3, &child->GetGameObject()}, {4, child}});
    DestroyObjectHighLevel(&root->GetGameObject(), true);

    ToolRun run = Run(Path("level0") + " --json");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string& json = run.out;
    // rfind with start position 0 can match only at the very beginning, so this is a "starts with"
    // test.
    EXPECT_EQ(json.rfind("{\n\"scene\": \"level0\",\n\"objects\": [", 0), 0u) << json;
    for (const char* expected :
         {"{\"file\": \"level0\", \"pathID\": 1, \"class\": \"GameObject\", \"classID\": 1",
          "\"pathID\": 2, \"class\": \"Transform\", \"classID\": 4",
          "\"pathID\": 4, \"class\": \"Transform\"", "\"m_Name\": \"Line\\u000aBreak \\\"quoted\\\"\"",
          "\"m_Layer\": 5", "\"m_LocalPosition\": {", "\"x\": 1.5",
          // References are the file's own: the child's father is local 2.
          "\"m_Father\": {", "\"m_PathID\": 2"})
        EXPECT_NE(json.find(expected), std::string::npos) << expected << "\n" << json;
    // Without this guard size() - 6 would wrap round on a shorter text. The expected ending is
    // exactly six characters long.
    ASSERT_GE(json.size(), 6u);
    EXPECT_EQ(json.substr(json.size() - 6), "}\n]\n}\n") << json;
    EXPECT_EQ(run.err, "");

    // The hierarchy view prints the same name as one escaped line.
    run = Run(Path("level0"));
    EXPECT_NE(run.out.find("  Line\\nBreak \"quoted\" [GameObject 1], layer 5, tag 0\n"), std::string::npos)
        << run.out;
}

// References resolve in the data folder: by default the file's own folder, else --data.
TEST_F(InspectSceneTest, ReferencesResolveInTheDataFolder)
{
    ASSERT_EQ(mkdir(Path("scenes").c_str(), 0700), 0);
    Transform* root = MakeNode("Root", nullptr, Vector3f(0, 0, 0));
    Transform* child = MakeNode("Shared", root, Vector3f(0, 0, 0));
    PersistentManager& manager = GetPersistentManager();
    manager.Lock();
    const int32_t scene = manager.InsertPathNameInternal("scenes/level0", true);
    const int32_t shared = manager.InsertPathNameInternal("shared.assets", true);
    Remapper& remapper = manager.GetRemapper();
    // Both files use local ids 1 and 2; only the file index keeps the four objects apart.
    remapper.SetupRemapping(root->GetGameObject().GetInstanceID(), SerializedObjectIdentifier(scene, 1));
    remapper.SetupRemapping(root->GetInstanceID(), SerializedObjectIdentifier(scene, 2));
    remapper.SetupRemapping(child->GetGameObject().GetInstanceID(), SerializedObjectIdentifier(shared, 1));
    remapper.SetupRemapping(child->GetInstanceID(), SerializedObjectIdentifier(shared, 2));
    manager.Unlock();
    {
        SerializedFileWriter writer;
        // Objects are added while their own file is the active name space, and -1 clears it again
        // before the other file's turn.
        manager.SetActiveNameSpace(scene, 1);
        ASSERT_TRUE(writer.AddObject(1, root->GetGameObject()));
        ASSERT_TRUE(writer.AddObject(2, *root));
        manager.SetActiveNameSpace(-1, 1);
        FileIdentifier external;
        external.pathName = "shared.assets";
        // Root's child lives in the other file, so the scene must list that file. The name is
        // relative to the data folder, which is why the choice of --data decides whether it is
        // found.
        writer.AddExternal(external);
        ASSERT_TRUE(writer.WriteToFile(Path("scenes/level0").c_str()));
    }
    {
        SerializedFileWriter writer;
        manager.SetActiveNameSpace(shared, 1);
        ASSERT_TRUE(writer.AddObject(1, child->GetGameObject()));
        ASSERT_TRUE(writer.AddObject(2, *child));
        manager.SetActiveNameSpace(-1, 1);
        FileIdentifier external;
        external.pathName = "scenes/level0";
        writer.AddExternal(external);
        ASSERT_TRUE(writer.WriteToFile(Path("shared.assets").c_str()));
    }
    manager.Lock();
    // The instance ids are read from the live objects, so the mappings have to go before the
    // objects are destroyed.
    for (Object* object : {static_cast<Object*>(&root->GetGameObject()), static_cast<Object*>(root),
                           static_cast<Object*>(&child->GetGameObject()), static_cast<Object*>(child)})
        remapper.Remove(object->GetInstanceID());
    manager.Unlock();
    DestroyObjectHighLevel(&root->GetGameObject(), true);

    ToolRun run = Run(Path("scenes/level0") + " --data " + m_DataFolder);
    ASSERT_EQ(run.status, 0) << run.err;
    // The scene is named relative to the data folder. Two objects come from each file, and both
    // game objects show id 1 because ids count per file.
    EXPECT_EQ(run.out, "scene: scenes/level0\n"
                       "loaded objects: 4\n"
                       "game objects: 2\n"
                       "  Root [GameObject 1], layer 0, tag 0\n"
                       "    - Transform [2]\n"
                       "    Shared [GameObject 1], layer 0, tag 0\n"
                       "      - Transform [2]\n");

    // From its own folder the shared file is not there: the link reads as missing, and the rest
    // still shows.
    run = Run(Path("scenes/level0"));
    ASSERT_EQ(run.status, 0) << run.err;
    // The data folder is now scenes itself, so the name shortens to level0 and shared.assets is
    // looked for beside it.
    EXPECT_EQ(run.out, "scene: level0\n"
                       "loaded objects: 2\n"
                       "game objects: 1\n"
                       "  Root [GameObject 1], layer 0, tag 0\n"
                       "    - Transform [2]\n");

    // A file outside the data folder opens by its own path; its references still resolve in DIR.
    run = Run(Path("shared.assets") + " --data " + Path("scenes"));
    ASSERT_EQ(run.status, 0) << run.err;
    // With scenes as DIR, the father's file "scenes/level0" would have to be at
    // scenes/scenes/level0, which does not exist, so Shared is printed as a root.
    EXPECT_EQ(run.out, "scene: " + Path("shared.assets") +
                           "\n"
                           "loaded objects: 2\n"
                           "game objects: 1\n"
                           "  Shared [GameObject 1], layer 0, tag 0\n"
                           "    - Transform [2]\n");
}

TEST_F(InspectSceneTest, UnloadableFilesAndBadArgumentsFailWithDiagnosticsOnStandardError)
{
    {
        // The inner block closes the stream, so the 64 bytes are on disk before the tool reads
        // them.
        std::ofstream junk(Path("junk"), std::ios::binary);
        junk << std::string(64, '\0');
    }
    ASSERT_EQ(mkdir(Path("folder").c_str(), 0700), 0);
    // Status 1 means the command line was understood but its file or folder cannot be used; 2
    // means the command line itself is wrong. A --data folder that does not exist is therefore 1,
    // while --data with no value is 2.
    const struct
    {
        std::string arguments;
        int status;
        const char* message;
    } kCases[] = {
        {Path("missing"), 1, "is not a regular file"},
        {Path("folder"), 1, "is not a regular file"},
        {Path("junk"), 1, "Unknown error occurred while loading"},
        {Path("junk") + " --data " + Path("missing"), 1, "is not a folder"},
        {"", 2, "usage: zelta-inspect scene FILE [--data DIR] [--json]"},
        {Path("junk") + " --bogus", 2, "usage:"},
        {Path("junk") + " --data", 2, "usage:"},
        {Path("junk") + " " + Path("junk"), 2, "usage:"},
    };
    for (const auto& testCase : kCases)
    {
        SCOPED_TRACE(testCase.arguments);
        const ToolRun run = Run(testCase.arguments);
        EXPECT_EQ(run.status, testCase.status);
        // This holds for the junk file too, where loading has already been tried when the failure
        // comes.
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(testCase.message), std::string::npos) << run.err;
    }
}
} // namespace
