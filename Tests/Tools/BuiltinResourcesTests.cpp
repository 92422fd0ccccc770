// The built-in resource files: written by the generator, loaded through the persistent manager and
// found by name through the built-in table; the generator program's usage.
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshPrimitives.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderDefaultTextures.h"
#include "Runtime/VirtualFileSystem/AsyncReadManager.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Runtime/BaseClasses/LogCapture.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"
#include "Tools/BuiltinResources/BuiltinResourceGenerator.h"

namespace fs = std::filesystem;

namespace
{
// Writes the built-in resource files to a temporary folder and loads them back by type and name.
// The fixture starts the file system, the asynchronous reads and a persistent manager rooted in
// that folder, and ends them in reverse order. A test maps the built-in paths to the files, calls
// InitializeResources, and then asks m_Resources for single resources or has
// LoadBuiltinGraphicsResources install the engine's defaults. The last test stands apart from the
// fixture and runs the generator as a separate process, judging it by exit status and file sizes.
class BuiltinResourceFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelForTests();
        FileSystem::Start();
        InitializeAsyncReadManager();
        // mkdtemp replaces the X's in place, so the pattern must be a writable array and not a
        // string literal.
        char pattern[] = "/tmp/zelta-builtin-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        fs::create_directory(m_Folder + "/Resources");
        InitPathNamePersistentManager(m_Folder.c_str());
    }
    void TearDown() override
    {
        // The default shader and textures come from m_Resources, so they are given up before the
        // objects behind them are destroyed.
        ForgetBuiltinGraphicsResources();
        m_Resources.DestroyAllResources();
        CleanupPersistentManager();
        CleanupAsyncReadManager();
        FileSystem::Shutdown();
        fs::remove_all(m_Folder);
    }
    std::string m_Folder;
    BuiltinResourceManager m_Resources;
};

std::string ToolPath()
{
    // Starts from the running test binary, two levels below the build folder, so the tool is found
    // whatever the working directory is.
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "Tools" / "BuiltinResources" /
            "zelta-builtin-resources")
        .string();
}
} // namespace

TEST_F(BuiltinResourceFiles, WrittenFilesLoadAndEveryResourceIsFoundByName)
{
    std::string error;
    // The files have to exist before the first GetResource below, which reads from them.
    ASSERT_TRUE(builtin::WriteBuiltinResources(m_Folder + "/Resources", error)) << error;
    GetPersistentManager().SetPathRemap(BuiltinResourceManager::kResourcePath,
                                        (m_Folder + "/Resources/zelta default resources").c_str());
    // This target is relative to the folder the persistent manager was started with, while the one
    // above is an absolute path.
    GetPersistentManager().SetPathRemap("resources/zelta_builtin_extra", "Resources/zelta_builtin_extra");
    m_Resources.InitializeResources();

    // The first name is the key in the built-in table, the second the name stored in the shader
    // itself; the two need not resemble each other.
    const struct
    {
        const char* name;
        const char* shaderName;
    } shaders[] = {{"Internal-ErrorShader.shader", "Hidden/InternalErrorShader"},
                   {"Internal-Clear.shader", "Hidden/InternalClear"},
                   {"Internal-Colored.shader", "Hidden/Internal-Colored"},
                   {"Default.shader", "Zelta/Default"},
                   {"Unlit-Texture.shader", "Unlit/Texture"},
                   {"Unlit-Color.shader", "Unlit/Color"}};
    for (const auto& s : shaders)
    {
        Shader* shader = static_cast<Shader*>(m_Resources.GetResource(&ZeltaTypes::Shader, s.name));
        ASSERT_NE(shader, nullptr) << s.name;
        EXPECT_STREQ(shader->GetName(), s.shaderName);
        EXPECT_EQ(shader->GetHideFlags(), BuiltinResourceManager::kResourceHideFlags);
        // Without a device the programs are not built on load; the stored form builds for both GLES levels.
        for (GfxDeviceRenderer renderer : {kGfxRendererOpenGLES20, kGfxRendererOpenGLES3x})
        {
            ASSERT_TRUE(shader->CreateFromParsedForm(renderer)) << s.name;
            EXPECT_EQ(shader->GetPassCount(), 1) << s.name;
        }
    }
    // Several meshes go by two names, such as Sphere.fbx and New-Sphere.fbx, and both must match
    // the same primitive.
    const struct
    {
        const char* name;
        PrimitiveMeshType type;
    } meshes[] = {{"Cube.fbx", kPrimitiveCube},
                  {"New-Sphere.fbx", kPrimitiveSphere},
                  {"Sphere.fbx", kPrimitiveSphere},
                  {"New-Plane.fbx", kPrimitivePlane},
                  {"Plane.fbx", kPrimitivePlane},
                  {"Quad.fbx", kPrimitiveQuad},
                  {"New-Cylinder.fbx", kPrimitiveCylinder},
                  {"Cylinder.fbx", kPrimitiveCylinder},
                  {"New-Capsule.fbx", kPrimitiveCapsule},
                  {"Capsule.fbx", kPrimitiveCapsule}};
    for (const auto& m : meshes)
    {
        Mesh* mesh = static_cast<Mesh*>(m_Resources.GetResource(&ZeltaTypes::Mesh, m.name));
        ASSERT_NE(mesh, nullptr) << m.name;
        // A mesh built in memory supplies the expected vertex count, so the table needs no
        // numbers. It does not belong to m_Resources and is destroyed in each pass.
        Mesh* fresh = CreateObjectFromCode<Mesh>(kAwakeDefault);
        ASSERT_TRUE(BuildPrimitiveMesh(m.type, *fresh));
        EXPECT_EQ(mesh->GetVertexCount(), fresh->GetVertexCount()) << m.name;
        EXPECT_TRUE(mesh->HasChannel(kShaderChannelNormal)) << m.name;
        DestroySingleObject(fresh);
    }
    // A cube has 6 faces with 4 vertices each, unshared because every face has its own normal.
    // This fixed number also catches a mistake in BuildPrimitiveMesh, which the loop above would
    // find on both sides.
    EXPECT_EQ(static_cast<Mesh*>(m_Resources.GetResource(&ZeltaTypes::Mesh, "Cube.fbx"))->GetVertexCount(),
              24u);

    Material* material =
        static_cast<Material*>(m_Resources.GetResource(&ZeltaTypes::Material, "Default-Material.mat"));
    ASSERT_NE(material, nullptr);
    ASSERT_NE(material->GetShader(), nullptr);
    EXPECT_STREQ(material->GetShader()->GetName(), "Zelta/Default");
    EXPECT_EQ(material->GetColor("_Color").g, 1.0f);

    // Only the first byte of the image data is compared, so this check cannot tell grey from bump.
    const struct
    {
        const char* name;
        uint8_t red;
    } textures[] = {{"white", 255}, {"black", 0}, {"grey", 128}, {"bump", 128}, {"Soft.psd", 255}};
    for (const auto& t : textures)
    {
        Texture2D* texture = static_cast<Texture2D*>(m_Resources.GetResource(&ZeltaTypes::Texture2D, t.name));
        ASSERT_NE(texture, nullptr) << t.name;
        // Stops the test before the first byte of an empty image would be read.
        ASSERT_FALSE(texture->GetImageData().empty()) << t.name;
        EXPECT_EQ(texture->GetImageData()[0], t.red) << t.name;
    }

    // Needs the names registered by InitializeResources. The default shader it installs is the
    // error shader, not the Zelta/Default that the default material uses.
    ASSERT_TRUE(LoadBuiltinGraphicsResources(m_Resources));
    ASSERT_NE(Shader::GetDefault(), nullptr);
    EXPECT_STREQ(Shader::GetDefault()->GetName(), "Hidden/InternalErrorShader");
    // Equal texture IDs show that the default is the very texture held by m_Resources, not a
    // second copy.
    EXPECT_EQ(
        GetBuiltinDefaultTexture("black"),
        static_cast<Texture2D*>(m_Resources.GetResource(&ZeltaTypes::Texture2D, "black"))->GetTextureID());
}

TEST_F(BuiltinResourceFiles, MissingFilesAreReportedByName)
{
    // The path is mapped and the names are registered, but nothing has been written to the folder,
    // so the failure comes only when the resources are loaded.
    GetPersistentManager().SetPathRemap(BuiltinResourceManager::kResourcePath,
                                        (m_Folder + "/Resources/zelta default resources").c_str());
    m_Resources.InitializeResources();
    LogCapture log;
    EXPECT_FALSE(LoadBuiltinGraphicsResources(m_Resources));
    EXPECT_TRUE(
        log.Contains("The resource Internal-ErrorShader.shader could not be loaded from the resource file!"));
    // Messages for both a shader and a texture show that loading goes on after the first missing
    // resource and reports the others too.
    EXPECT_TRUE(log.Contains("The resource white could not be loaded from the resource file!"));
    // The default shader outlives a single test, so this also relies on
    // ForgetBuiltinGraphicsResources in the TearDown of whichever test ran before.
    EXPECT_EQ(Shader::GetDefault(), nullptr);
}

TEST(BuiltinResourcesTool, WritesBothFilesAndExplainsItsUsage)
{
    char pattern[] = "/tmp/zelta-builtin-tool-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // The folder "made" does not exist yet, so the tool has to create it.
    const std::string out = std::string(pattern) + "/made";
    const auto run = [](const std::string& args)
    {
        const int status = std::system((ToolPath() + " " + args + " >/dev/null 2>&1").c_str());
        // A tool ended by a signal gives -1, which matches none of the expected statuses; its
        // output is discarded.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(run("'" + out + "'"), 0);
    // A rough lower bound that catches an empty or barely started file; the contents are checked
    // by the loading test above.
    EXPECT_GT(fs::file_size(out + "/zelta default resources"), 1000u);
    EXPECT_GT(fs::file_size(out + "/zelta_builtin_extra"), 1000u);
    // A missing argument is a usage error with status 2, while asking for help counts as success.
    EXPECT_EQ(run(""), 2);
    EXPECT_EQ(run("--help"), 0);
    // Folders cannot be created under /proc, even by root, so this write fails whoever runs the
    // test.
    EXPECT_NE(run("/proc/no/such/place"), 0);
    fs::remove_all(pattern);
}
