// zelta-build run as a program over projects written by the tests, its output read back with the
// engine's own reader (the persistent manager over the built data folder) and with zelta-inspect.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Runtime/Core/EngineVersion.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/BuiltinResourceIDs.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Runtime/Serialize/SceneFileTestSupport.h"

namespace fs = std::filesystem;

namespace
{
// The result of one run of a command-line tool. The status stays at -1 unless the program exited
// by itself.
struct ToolRun
{
    int status = -1;
    std::string out;
    std::string err;
};

// Reads in binary, so that two files can be compared byte for byte through their text. A file that
// cannot be opened gives an empty string, not an error.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Creates missing parent folders and replaces an existing file. The stream is closed when the
// statement ends, so a tool started afterwards sees the whole text.
void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The tools are located relative to the running test program, two levels above the executable, so
// the tests depend on the layout of the build tree.
fs::path ToolsFolder()
{
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "Tools";
}

// The test project: settings, a script with public fields, and a scene whose objects refer to each
// other by name.
const char kProject[] = R"({
  "player": {"productName": "Probe Game", "companyName": "Probe Makers"},
  "scripts": ["Scripts/Spinner.cs"],
  "scenes": [{"name": "Main", "objects": [
    {"name": "Root", "components": [{"class": "Transform", "fields": {"m_LocalPosition": [1, 2, 3]}}]},
    {"name": "Child", "parent": "Root", "layer": 5,
     "components": [{"class": "Transform", "fields": {"m_LocalPosition": {"x": 4, "y": 5, "z": 6}}},
                    {"script": "Spinner", "fields": {"speed": 4.5, "label": "left", "target": "Root",
                                                     "steps": [1, 2, 3]}}]},
    {"name": "Hidden", "active": false}
  ]}, {"name": "Second", "objects": [{"name": "Only"}]}]
})";

// The scene sets speed, label, target and steps but not turns or clockwise, so both sources of
// values are covered. For speed, the scene's 4.5 has to win over the initialiser's 2.
const char kScript[] = R"(using ZeltaEngine;
public class Spinner : VudoRuvoviroz {
    public float speed = 2f;
    public int turns = 7;
    public bool clockwise = true;
    public string label = "none";
    public Component target;
    public int[] steps;
    private int notStored = 9;
    public int Peek() { return notStored; }
}
)";

// Every test starts from the same valid project and no output folder, then edits the project or
// its scripts as text and runs the real tools. Results are read back through the tools' output,
// the files, or the engine's persistent manager once UseBuiltDataFolder has pointed it at the
// build.
class BuildProjectTest : public SceneFileTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up before its paths are used and before the project is written
        // under them.
        SceneFileTest::SetUp();
        m_Project = fs::path(Path("project"));
        m_App = fs::path(Path("app"));
        WriteText(m_Project / "project.json", kProject);
        WriteText(m_Project / "Scripts/Spinner.cs", kScript);
    }

    // Runs a program through the shell and waits for it. The output files are overwritten by the
    // next run, so their contents are read into the result before returning.
    ToolRun Run(const std::string& tool, const std::string& arguments)
    {
        const std::string out = Path("tool.out"), err = Path("tool.err");
        const std::string command = tool + " " + arguments + " >" + out + " 2>" + err;
        ToolRun run;
        const int status = std::system(command.c_str());
        // A program ended by a signal has no exit code and is reported as -1, which matches
        // neither the 0 nor the 1 the tests expect.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = ReadText(out);
        run.err = ReadText(err);
        return run;
    }
    // Runs without the quiet option, because tests look for the scene lines and the count of
    // written files in the standard output.
    ToolRun Build()
    {
        return Run((ToolsFolder() / "Build/zelta-build").string(), m_Project.string() + " " + m_App.string());
    }
    // Gives one object of a built file as JSON text. A failed inspection is recorded without
    // stopping the test, since gtest's ASSERT macros cannot be used in a function that returns a
    // value.
    std::string InspectObject(const std::string& file, int64_t pathID)
    {
        const ToolRun run = Run((ToolsFolder() / "Inspect/zelta-inspect").string(),
                                "serialized " + (m_App / "resources/Data" / file).string() + " --object " +
                                    std::to_string(pathID) + " --json");
        EXPECT_EQ(run.status, 0) << run.err;
        return run.out;
    }
    // Reads the built data folder through a persistent manager of its own, with the engine's own
    // material and texture classes (the fixture stands a test class in for them).
    void UseBuiltDataFolder()
    {
        // The factories are put back before the new manager exists, so objects loaded from the
        // build are made as the engine's own classes.
        ZeltaTypes::Material.factory = m_SavedFactories[1];
        ZeltaTypes::Texture2D.factory = m_SavedFactories[2];
        CleanupPersistentManager();
        InitPathNamePersistentManager((m_App / "resources/Data").string().c_str());
    }

    fs::path m_Project;
    fs::path m_App;
};

TEST_F(BuildProjectTest, WritesEveryFileTheEngineReadsBack)
{
    const ToolRun run = Build();
    ASSERT_EQ(run.status, 0) << run.err;
    // Scenes are numbered from 0 in project order, and the same numbers name the files: Main is
    // level0 and Second is level1.
    EXPECT_NE(run.out.find("scene 0 'Main'"), std::string::npos) << run.out;
    const fs::path data = m_App / "resources/Data";
    for (const char* name :
         {"globalgamemanagers", "globalgamemanagers.assets", "level0", "level1", "sharedassets0.assets",
          "sharedassets1.assets", "Managed/ZeltaEngine.dll", "Managed/User/Assembly-CSharp.dll",
          "Resources/zelta default resources", "Resources/zelta_builtin_extra"})
        EXPECT_TRUE(fs::is_regular_file(data / name)) << name;
    // The splash image belongs in the application's root, not in its data folder.
    EXPECT_TRUE(fs::is_regular_file(m_App / "app_splash.png"));

    UseBuiltDataFolder();
    PersistentManager& manager = GetPersistentManager();
    // Manager slot i at local file ID i + 1.
    PlayerSettings* player =
        PPtr<PlayerSettings>(manager.GetInstanceIDFromPathAndFileID("globalgamemanagers", 1));
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetProductName(), "Probe Game");
    EXPECT_EQ(player->GetCompanyName(), "Probe Makers");
    BuildSettings* build =
        PPtr<BuildSettings>(manager.GetInstanceIDFromPathAndFileID("globalgamemanagers", 11));
    ASSERT_NE(build, nullptr);
    ASSERT_EQ(build->GetNumScenesInBuildSettings(), 2);
    // The scene's path is not in the project file. It is made from the scene's name, so "Second"
    // becomes "Assets/Second.scene".
    EXPECT_EQ(build->GetScenes()[1], "Assets/Second.scene");
    MonoManager* mono = PPtr<MonoManager>(manager.GetInstanceIDFromPathAndFileID("globalgamemanagers", 6));
    ASSERT_NE(mono, nullptr);
    // The assembly compiled from the project's scripts comes last of the three, at index 2.
    ASSERT_EQ(mono->GetAssemblyCount(), 3);
    EXPECT_EQ(mono->GetAssemblyNames()[2], "Assembly-CSharp.dll");
    ASSERT_EQ(mono->GetScripts().size(), 1u);
    MonoScript* script = *mono->GetScripts().begin();
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->GetScriptClassName(), "Spinner");
    EXPECT_EQ(script->GetAssemblyName(), "Assembly-CSharp.dll");
    EXPECT_EQ(build->GetVersion(), kZeltaEngineVersion);
    // The built-in resource files are generated into every build: the player's cube and default
    // material come from them.
    Mesh* cube = PPtr<Mesh>(
        manager.GetInstanceIDFromPathAndFileID("Resources/zelta default resources", builtin::kCubeMesh));
    ASSERT_NE(cube, nullptr);
    // Four vertices for each of six faces, since corners shared between faces need separate
    // normals.
    EXPECT_EQ(cube->GetVertexCount(), 24);
    Material* material = PPtr<Material>(
        manager.GetInstanceIDFromPathAndFileID(builtin::kExtraResourcePath, builtin::kDefaultMaterial));
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(std::string(material->GetName()), "Default-Material");
    Shader* shader = material->GetShader();
    ASSERT_NE(shader, nullptr);
    // Comparing instance IDs shows that the material's reference leads to the shader stored in the
    // same built-in file, not merely to some shader.
    EXPECT_EQ(shader->GetInstanceID(),
              manager.GetInstanceIDFromPathAndFileID(builtin::kExtraResourcePath, builtin::kDefaultShader));
    // The loop variable hides the persistent manager's name inside this loop. After the loop,
    // manager means the persistent manager again, and the objects loaded so far are gone before
    // the level is read.
    for (Object* manager :
         std::initializer_list<Object*>{player, build, mono, script, cube, material, shader})
        DestroySingleObject(manager);

    ASSERT_TRUE(manager.LoadFileCompletely("level0"));
    GameObject* root = FindGameObject("Root");
    GameObject* child = FindGameObject("Child");
    GameObject* hidden = FindGameObject("Hidden");
    ASSERT_NE(root, nullptr);
    ASSERT_NE(child, nullptr);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(TransformOf(root)->GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(TransformOf(child)->GetLocalPosition(), Vector3f(4, 5, 6));
    EXPECT_EQ(TransformOf(child)->GetParent(), TransformOf(root));
    // The world position adds the parent's to the child's own, (1, 2, 3) + (4, 5, 6), as the root
    // has neither rotation nor scale. It shows that the parent link works and is not just stored.
    EXPECT_EQ(TransformOf(child)->GetPosition(), Vector3f(5, 7, 9));
    EXPECT_EQ(child->GetLayer(), 5);
    EXPECT_FALSE(hidden->IsSelfActive());
    ASSERT_NE(TransformOf(hidden), nullptr); // given one though the project lists none

    // The behaviour: the native record, then the script's fields (defaults from the class's own
    // initialisers where the project gives none; the private field is not stored).
    const std::string behaviour = InspectObject("level0", 5);
    // The texts include the inspector's line breaks and indentation, so a change in its JSON
    // layout fails here too. A file ID of 0 means the same file: the target "Root" was resolved to
    // object 2, Root's Transform, because the script's field holds a Component.
    for (const char* expected :
         {"\"m_Enabled\": 1", "\"m_Script\": {\n    \"m_FileID\": 1,\n    \"m_PathID\": 2", "\"speed\": 4.5",
          "\"turns\": 7", "\"clockwise\": 1", "\"label\": \"left\"",
          "\"target\": {\n    \"m_FileID\": 0,\n    \"m_PathID\": 2",
          "\"steps\": [\n    1,\n    2,\n    3\n  ]"})
        EXPECT_NE(behaviour.find(expected), std::string::npos) << expected << "\n" << behaviour;
    // The field's name must not appear at all, not even with its default value.
    EXPECT_EQ(behaviour.find("notStored"), std::string::npos) << behaviour;
}

TEST_F(BuildProjectTest, RebuildRewritesOnlyWhatChanged)
{
    ASSERT_EQ(Build().status, 0);
    const fs::path level1 = m_App / "resources/Data/level1";
    // Taken between the two builds, to be compared after the second.
    const auto level1Time = fs::last_write_time(level1);
    std::string project = kProject;
    // The first match is Root's position, which stands before the script's equal list of steps.
    // Nine characters are replaced, the bracketed list itself, and the closing brace that was
    // matched with it stays.
    project.replace(project.find("[1, 2, 3]}"), 9, "[7, 8, 9]");
    WriteText(m_Project / "project.json", project);
    const ToolRun run = Build();
    ASSERT_EQ(run.status, 0) << run.err;
    // Moving Root changes level0 alone. The other outputs are produced again with the same
    // contents and must not be written.
    EXPECT_NE(run.out.find("1 file(s) written"), std::string::npos) << run.out;
    // The unchanged time shows that level1 was left untouched, which comparing its contents could
    // not tell from a rewrite with equal bytes.
    EXPECT_EQ(fs::last_write_time(level1), level1Time);
    // Object 2 of level0 is Root's Transform, so the new position did reach the file.
    EXPECT_NE(InspectObject("level0", 2).find("\"x\": 7"), std::string::npos);
}

// Each error is named with its file, object and field, and nothing is left in the output folder:
// not on a first build (no folder at all) and not over an earlier build (its files unchanged).
TEST_F(BuildProjectTest, ErrorsNameTheFaultAndLeaveTheOutputAlone)
{
    // One deliberate mistake in the project: a label for failure reports, the text to look for in
    // kProject, its replacement, and a part of the message the tool must print.
    struct Case
    {
        const char* what;
        const char* find;
        const char* replace;
        const char* message;
    };
    const Case kCases[] = {
        {"unknown class", "\"class\": \"Transform\", \"fields\": {\"m_LocalPosition\": [1",
         "\"class\": \"Transformer\", \"fields\": {\"m_LocalPosition\": [1",
         "scene 'Main', object 'Root', component Transformer: unknown class 'Transformer'"},
        {"unknown field", "\"m_LocalPosition\": [1, 2, 3]", "\"m_LocalPostion\": [1, 2, 3]",
         "component Transform: m_LocalPostion: unknown field"},
        {"wrong value type", "{\"x\": 4, \"y\": 5", "{\"x\": \"four\", \"y\": 5",
         "object 'Child', component Transform: m_LocalPosition.x: expected a number, found a string"},
        {"missing script class", "{\"script\": \"Spinner\"", "{\"script\": \"Spinster\"",
         "object 'Child', script 'Spinster': no script class named 'Spinster'"},
        {"unknown script field", "\"speed\": 4.5", "\"sped\": 4.5", "script 'Spinner': sped: unknown field"},
        {"reference to nothing", "\"target\": \"Root\"", "\"target\": \"Nobody\"",
         "target: nothing named 'Nobody'"},
        {"unknown built-in object", "\"target\": \"Root\"", "\"target\": \"builtin:Teapot\"",
         "target: no built-in object 'builtin:Teapot' (there are Cube, Sphere"},
        {"built-in object of another class", "\"target\": \"Root\"", "\"target\": \"builtin:Cube\"",
         "target: 'builtin:Cube' is a Mesh, not a Component"},
        {"parent cycle", "{\"name\": \"Root\", \"components\"",
         "{\"name\": \"Root\", \"parent\": \"Child\", \"components\"", "the parents form a cycle"},
        {"broken JSON", "\"scenes\": [", "\"scenes\" [", "project.json: line 4: "},
        {"field the builder sets", "\"m_LocalPosition\": {\"x\": 4",
         "\"m_Father\": null, \"m_LocalPosition\": {\"x\": 4",
         "object 'Child', component Transform: m_Father: set by the builder"},
        {"not a level manager", "{\"name\": \"Second\",",
         "{\"name\": \"Second\", \"settings\": {\"Bogus\": {}},",
         "scene 'Second', settings: 'Bogus' is not a level manager"},
        {"path outside the project", "Scripts/Spinner.cs", "../Spinner.cs",
         "is not a path inside the project folder"},
    };
    // All cases run twice, first with no output folder and then over a good build.
    for (bool overEarlierBuild : {false, true})
    {
        for (const Case& c : kCases)
        {
            SCOPED_TRACE(std::string(c.what) + (overEarlierBuild ? " (over an earlier build)" : ""));
            // Output and project are reset for each case, so one case's mistake or files cannot
            // affect the next.
            fs::remove_all(m_App);
            WriteText(m_Project / "project.json", kProject);
            std::string before;
            if (overEarlierBuild)
            {
                // The project is still the valid one here. The mistake goes in after this build
                // has succeeded.
                ASSERT_EQ(Build().status, 0);
                before = ReadText(m_App / "resources/Data/level0");
            }
            std::string project = kProject;
            const size_t at = project.find(c.find);
            // Stops if the search text is no longer in kProject. Without this check the
            // replacement would be attempted at an invalid position.
            ASSERT_NE(at, std::string::npos);
            project.replace(at, std::string(c.find).size(), c.replace);
            WriteText(m_Project / "project.json", project);
            const ToolRun run = Build();
            EXPECT_EQ(run.status, 1);
            EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
            // Over an earlier build, level0 stands for the whole output and must keep its bytes.
            // On a first build the output folder itself must not exist.
            if (overEarlierBuild)
                EXPECT_EQ(ReadText(m_App / "resources/Data/level0"), before);
            else
                EXPECT_FALSE(fs::exists(m_App));
            // No temporary folder or file is left beside or inside the output.
            for (const auto& entry : fs::recursive_directory_iterator(Path("")))
                EXPECT_EQ(entry.path().string().find("building"), std::string::npos) << entry.path();
        }
    }
}

// Prepared built-in resource files are copied as they are; a folder without them is an error, not
// an application the player cannot start.
TEST_F(BuildProjectTest, PreparedBuiltinResourcesAreCopiedOrRefused)
{
    const fs::path prepared = Path("prepared");
    // The contents are plain words, not real resource files, so the build can succeed only if it
    // copies them without parsing them.
    WriteText(prepared / "zelta default resources", "default bytes");
    WriteText(prepared / "zelta_builtin_extra", "extra bytes");
    ToolRun run =
        Run((ToolsFolder() / "Build/zelta-build").string(),
            "--builtin-resources " + prepared.string() + " " + m_Project.string() + " " + m_App.string());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadText(m_App / "resources/Data/Resources/zelta_builtin_extra"), "extra bytes");
    // One of the two files is still there, so an incomplete folder has to be refused as well as an
    // empty one.
    fs::remove(prepared / "zelta_builtin_extra");
    // The good build is removed so that the last check shows the failed run created nothing.
    fs::remove_all(m_App);
    run = Run((ToolsFolder() / "Build/zelta-build").string(),
              "--builtin-resources " + prepared.string() + " " + m_Project.string() + " " + m_App.string());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("built-in resources: cannot read '"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(m_App));
}

// A script that does not compile must stop the build, and the compiler's own message, with file
// and line, must reach the user.
TEST_F(BuildProjectTest, ScriptCompileErrorShowsTheCompilersMessage)
{
    WriteText(m_Project / "Scripts/Spinner.cs",
              "public class Spinner : ZeltaEngine.VudoRuvoviroz { int x = ; }\n");
    const ToolRun run = Build();
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("the C# compiler failed"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Spinner.cs(1,"), std::string::npos) << run.err;
    // The error's number is left out, so the test does not depend on which syntax error the
    // compiler chooses to report.
    EXPECT_NE(run.err.find("error CS"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(m_App));
}
} // namespace

namespace
{
// Packed, the data folder holds the archive and the assemblies; the archive's files are the bytes
// the unpacked build writes, and a second build of the same project rewrites nothing.
TEST_F(BuildProjectTest, PackPutsTheSerializedFilesIntoTheArchive)
{
    ASSERT_EQ(Build().status, 0);
    const fs::path plain = Path("plain");
    // Moves the unpacked build aside as the reference. The packed build then starts without an
    // output folder, so a loose level0 found later could only come from it.
    fs::rename(m_App, plain);
    std::string project = kProject;
    // Position 1 is just after the project's opening brace, so the new setting becomes the first
    // member, and its trailing comma separates it from "player".
    project.insert(1, "\"pack\": true,");
    WriteText(m_Project / "project.json", project);
    ToolRun run = Build();
    ASSERT_EQ(run.status, 0) << run.err;
    const fs::path data = m_App / "resources/Data";
    EXPECT_TRUE(fs::is_regular_file(data / "data.zelta3d"));
    // A serialized file goes into the archive instead of beside it, while the script assembly
    // checked next remains a file of its own.
    EXPECT_FALSE(fs::exists(data / "level0"));
    EXPECT_TRUE(fs::is_regular_file(data / "Managed/User/Assembly-CSharp.dll"));
    // The archive is unpacked with the inspector, a different program from the one that wrote it.
    run = Run((ToolsFolder() / "Inspect/zelta-inspect").string(),
              "extract " + (data / "data.zelta3d").string() + " " + Path("extracted"));
    ASSERT_EQ(run.status, 0) << run.err;
    // The files must match byte for byte, so packing may change where they are stored but not what
    // they hold.
    for (const char* name :
         {"globalgamemanagers", "globalgamemanagers.assets", "level0", "level1", "sharedassets0.assets"})
        EXPECT_EQ(ReadText(fs::path(Path("extracted")) / name), ReadText(plain / "resources/Data" / name))
            << name;
    // The same project is built again over the packed output. A count of 0 means that even the
    // archive was found unchanged and was not rewritten.
    run = Build();
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("0 file(s) written"), std::string::npos) << run.out;
}
} // namespace
