// The first sample, Samples/FirstGame, built by zelta-build and read back file by file: every
// serialized file opens in zelta-inspect, and the engine's reader gives the settings, the script
// record, the scene's camera, renderers, hierarchy and behaviour, and the assets they draw with, as
// the project describes them. (Run from the repository root, where the sample lives.)
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Runtime/Serialize/SceneFileTestSupport.h"

namespace fs = std::filesystem;

namespace
{
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class BuildSampleTest : public SceneFileTest
{
protected:
    int Run(const std::string& tool, const std::string& arguments, std::string& out)
    {
        const fs::path tools = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "Tools";
        const std::string command = (tools / tool).string() + " " + arguments + " >" + Path("out") + " 2>&1";
        const int status = std::system(command.c_str());
        out = ReadText(Path("out"));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(BuildSampleTest, FirstGameBuildsAndEveryFileReadsBack)
{
    const fs::path sample = fs::current_path() / "Samples/FirstGame";
    ASSERT_TRUE(fs::is_regular_file(sample / "project.json")) << "run from the repository root";
    const fs::path app = Path("app"), data = app / "resources/Data";
    std::string out;
    ASSERT_EQ(Run("Build/zelta-build", "--quiet " + sample.string() + " " + app.string(), out), 0) << out;

    // Every file the build lists is there, and every serialized one opens.
    std::istringstream manifest(ReadText(app / ".zelta-build-files"));
    int serialized = 0;
    for (std::string name; std::getline(manifest, name);)
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::is_regular_file(app / name));
        if (name.find("/Managed/") != std::string::npos || name.find(".png") != std::string::npos)
            continue;
        EXPECT_EQ(Run("Inspect/zelta-inspect", "serialized '" + (app / name).string() + "'", out), 0) << out;
        ++serialized;
    }
    // The managers, the preload file, the scene, its assets and the two built-in resource files.
    EXPECT_EQ(serialized, 6);

    ZeltaTypes::Material.factory = m_SavedFactories[1];
    ZeltaTypes::Texture2D.factory = m_SavedFactories[2];
    CleanupPersistentManager();
    InitPathNamePersistentManager(data.string().c_str());
    PersistentManager& manager = GetPersistentManager();
    PlayerSettings* player =
        PPtr<PlayerSettings>(manager.GetInstanceIDFromPathAndFileID("globalgamemanagers", 1));
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetProductName(), "First Game");
    MonoScript* script =
        PPtr<MonoScript>(manager.GetInstanceIDFromPathAndFileID("globalgamemanagers.assets", 2));
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->GetScriptClassName(), "Spinner");

    ASSERT_TRUE(manager.LoadFileCompletely("level0"));
    GameObject* cameraObject = FindGameObject("Main Camera");
    GameObject* pyramid = FindGameObject("Pyramid");
    GameObject* satellite = FindGameObject("Satellite");
    ASSERT_NE(cameraObject, nullptr);
    ASSERT_NE(pyramid, nullptr);
    ASSERT_NE(satellite, nullptr);
    EXPECT_EQ(TransformOf(satellite)->GetParent(), TransformOf(pyramid));
    EXPECT_EQ(TransformOf(cameraObject)->GetLocalPosition(), Vector3f(0, 1.5f, -4));
    auto* camera = static_cast<Camera*>(cameraObject->QueryComponentByType(&ZeltaTypes::Camera));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetClearFlags(), kCameraClearSolidColor);

    // Both objects draw the imported pyramid, each with its own material.
    Mesh* mesh = nullptr;
    Material* materials[2] = {};
    GameObject* drawn[2] = {pyramid, satellite};
    for (int i = 0; i < 2; ++i)
    {
        auto* filter = static_cast<MeshFilter*>(drawn[i]->QueryComponentByType(&ZeltaTypes::MeshFilter));
        auto* renderer =
            static_cast<MeshRenderer*>(drawn[i]->QueryComponentByType(&ZeltaTypes::MeshRenderer));
        ASSERT_NE(filter, nullptr);
        ASSERT_NE(renderer, nullptr);
        mesh = filter->GetSharedMesh();
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(renderer->GetMaterialCount(), 1);
        materials[i] = renderer->GetMaterial(0);
        ASSERT_NE(materials[i], nullptr);
    }
    EXPECT_EQ(std::string(mesh->GetName()), "Pyramid");
    EXPECT_EQ(mesh->GetVertexCount(), 16u); // four triangles and the square base, flat normals
    EXPECT_EQ(std::string(materials[0]->GetName()), "Checker material");
    EXPECT_EQ(std::string(materials[1]->GetName()), "Glass material");
    Shader* textured = materials[0]->GetShader();
    Shader* glass = materials[1]->GetShader();
    ASSERT_NE(textured, nullptr);
    ASSERT_NE(glass, nullptr);
    EXPECT_EQ(textured->GetParsedForm().m_Name, "Samples/Textured");
    EXPECT_EQ(glass->GetParsedForm().m_SubShaders[0].m_Tags.tags.at("Queue"), "Transparent");
    EXPECT_EQ(glass->GetParsedForm().m_SubShaders[0].m_Passes[0].m_State.zWrite.val, 0.0f);
    EXPECT_EQ(materials[1]->GetColor("_Color").a, 0.6f);
    Texture2D* checker =
        dynamic_pptr_cast<Texture2D>(materials[0]->GetSavedProperties().m_TexEnvs.at("_MainTex").m_Texture);
    ASSERT_NE(checker, nullptr);
    EXPECT_EQ(checker->GetDataWidth(), 64);
    EXPECT_EQ(checker->GetMipCount(), 7);

    // The ground draws the player's built-in plane with its default material, through the paths the
    // player maps to the built-in resource files.
    GameObject* ground = FindGameObject("Ground");
    ASSERT_NE(ground, nullptr);
    RegisterBuiltinResourcePathRemaps((app.string() + "/").c_str());
    auto* groundFilter = static_cast<MeshFilter*>(ground->QueryComponentByType(&ZeltaTypes::MeshFilter));
    auto* groundRenderer =
        static_cast<MeshRenderer*>(ground->QueryComponentByType(&ZeltaTypes::MeshRenderer));
    ASSERT_NE(groundFilter, nullptr);
    ASSERT_NE(groundRenderer, nullptr);
    Mesh* plane = groundFilter->GetSharedMesh();
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(std::string(plane->GetName()), "Plane");
    Material* defaultMaterial = groundRenderer->GetMaterial(0);
    ASSERT_NE(defaultMaterial, nullptr);
    EXPECT_EQ(std::string(defaultMaterial->GetName()), "Default-Material");
    Shader* defaultShader = defaultMaterial->GetShader();
    ASSERT_NE(defaultShader, nullptr);

    // The behaviour's fields as the project gives them, the follower a reference to the satellite.
    ASSERT_EQ(
        Run("Inspect/zelta-inspect", "serialized " + (data / "level0").string() + " --object 8 --json", out),
        0);
    for (const char* expected : {"\"degreesPerSecond\": 60", "\"label\": \"pyramid\"", "\"bobHeight\": 0.25",
                                 "\"follower\": {\n    \"m_FileID\": 0,\n    \"m_PathID\": 14"})
        EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;

    for (Object* object :
         std::initializer_list<Object*>{player, script, mesh, materials[0], materials[1], textured, glass,
                                        checker, plane, defaultMaterial, defaultShader})
        DestroySingleObject(object);
}
} // namespace
