// Textures, shaders and materials out of zelta-build: the shader read back through the persistent
// manager with its properties, pass and programs; the texture's stored rows (bottom row first) and
// mip chain; the material's references by name.
#include <gtest/gtest.h>

#include <png.h>
#include <rapidjson/document.h>
#include <squish.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Shaders/GpuPrograms/ShaderBlob.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Runtime/Serialize/SceneFileTestSupport.h"

namespace fs = std::filesystem;

namespace
{
// A file that can't be opened gives an empty string, so a missing file shows up in the caller's
// checks on the text.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The tests below check these directives one by one, so a change here needs the matching change
// there. The name on the #shader line is the one stored in the shader itself; the project refers
// to the asset by its own name, "Tinted".
const char kShader[] = R"(// a test shader
#shader "Test/Tinted"
#property _MainTex texture grey "Base"
#property _Strength range 0.5 0 2
#tag Queue Transparent
#pass FIRST
#passtag LightMode ForwardBase
#sampler _MainTex 0
#blend SrcAlpha OneMinusSrcAlpha
#zwrite Off
#ztest always
#cull [_CullMode]
#colormask RGB
#ifdef VERTEX
attribute vec4 _glesVertex;
void main() { gl_Position = _glesVertex; }
#endif
#ifdef FRAGMENT
void main() { gl_FragColor = vec4(1.0); }
#endif
)";

// The order of the assets matters: the tests look them up by path ID, and these three come out as
// 2, 3 and 4. The material's 1.5 for _Strength differs from the shader's default of 0.5, so
// finding it proves that the material's own value was stored.
const char kProject[] = R"({"assets": [
  {"name": "Stripes", "class": "Texture2D", "source": "stripes.png"},
  {"name": "Tinted", "class": "Shader", "source": "tinted.glsl"},
  {"name": "Paint", "class": "Material", "fields": {"m_Shader": "Tinted", "m_SavedProperties": {
      "m_TexEnvs": {"_MainTex": {"m_Texture": "Stripes", "m_Scale": [2, 2], "m_Offset": [0, 0.5]}},
      "m_Floats": {"_Strength": 1.5}}}}
]})";

// Runs the real zelta-build as a child process on a small project in the fixture's directory.
// Results are then checked either as JSON printed by zelta-inspect or by loading the built objects
// into this process through the persistent manager.
class BuildAssetTest : public SceneFileTest
{
protected:
    void SetUp() override
    {
        SceneFileTest::SetUp();
        WriteGoodFiles();
    }

    // Also called in the middle of a test to get back to a valid project. Removing "app" first
    // keeps the output of an earlier build from being taken for that of the next one.
    void WriteGoodFiles()
    {
        fs::remove_all(Path("app"));
        fs::create_directories(Path("project"));
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before a tool reads it.
        std::ofstream(Path("project/project.json")) << kProject;
        std::ofstream(Path("project/tinted.glsl")) << kShader;
        // 4x2: the top row red, the bottom row blue.
        uint8_t pixels[4 * 2 * 4];
        // PNG rows run from the top down, so pixels 0 to 3 are the top row and 4 to 7 the bottom
        // one. Pixel 5, for example, is blue and starts at byte 20.
        for (int i = 0; i < 8; ++i)
        {
            const bool top = i < 4;
            const uint8_t pixel[4] = {uint8_t(top ? 255 : 0), 0, uint8_t(top ? 0 : 255), 255};
            std::memcpy(pixels + i * 4, pixel, 4);
        }
        png_image image;
        // libpng's simplified API expects a zeroed structure with its version set before the first
        // call.
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        image.width = 4;
        image.height = 2;
        image.format = PNG_FORMAT_RGBA;
        ASSERT_TRUE(
            png_image_write_to_file(&image, Path("project/stripes.png").c_str(), 0, pixels, 0, nullptr));
    }

    // Returns the tool's exit code, or -1 if it didn't exit by itself, for instance when a signal
    // ended it. What it wrote to stderr is put into err. The tool is located relative to the
    // running test binary, two levels up and then down into Tools/Build, so the working directory
    // doesn't matter.
    int Build(std::string& err)
    {
        const std::string tool =
            (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "Tools/Build/zelta-build")
                .string();
        const int status = std::system(
            (tool + " --quiet " + Path("project") + " " + Path("app") + " 2>" + Path("err")).c_str());
        err = ReadText(Path("err"));
        // std::system returns a wait status, not the exit code: on Linux an exit with 1 arrives as
        // 256, from which WEXITSTATUS takes the 1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The persistent-manager fixture stands a test class in for textures and materials; reading
    // built ones back needs the engine's own.
    void UseEngineAssetClasses()
    {
        // The indices must match the order in which the base fixture saved the factories. Call
        // this before loading a built texture or material, as the factory in place at that moment
        // is the one used.
        ZeltaTypes::Material.factory = m_SavedFactories[1];
        ZeltaTypes::Texture2D.factory = m_SavedFactories[2];
    }
    // Returns one object of the built asset file as JSON text. A failing tool is recorded with
    // EXPECT because the ASSERT macros can't be used in a function that returns a value; the
    // caller then goes on with whatever was written.
    std::string Inspect(int64_t pathID)
    {
        const std::string tool =
            (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "Tools/Inspect/zelta-inspect")
                .string();
        EXPECT_EQ(std::system((tool + " serialized " + Path("app/resources/Data/sharedassets0.assets") +
                               " --object " + std::to_string(pathID) + " --json >" + Path("out"))
                                  .c_str()),
                  0);
        return ReadText(Path("out"));
    }
};

TEST_F(BuildAssetTest, TextureShaderAndMaterialComeOutAsWritten)
{
    std::string err;
    ASSERT_EQ(Build(err), 0) << err;

    const std::string texture = Inspect(2);
    rapidjson::Document json;
    ASSERT_FALSE(json.Parse(texture.c_str()).HasParseError()) << texture;
    EXPECT_STREQ(json["m_Name"].GetString(), "Stripes");
    EXPECT_EQ(json["m_Width"].GetInt(), 4);
    EXPECT_EQ(json["m_Height"].GetInt(), 2);
    EXPECT_EQ(json["m_MipCount"].GetInt(), 3);
    EXPECT_EQ(json["m_TextureFormat"].GetInt(), 4);
    // Levels 4x2, 2x1, 1x1: 32 + 8 + 4 bytes, the first row stored being the image's bottom (blue);
    // each smaller level averages its 2x2 block (purple).
    const rapidjson::Value& image = json["image data"];
    ASSERT_EQ(image.Size(), 44u);
    // Takes a byte offset, not a pixel index. Offset 12 is the last pixel of the bottom row, 16
    // the first of the top row, 32 the start of the second level and 40 that of the third.
    auto pixel = [&image](unsigned at)
    {
        return std::vector<int>{image[at].GetInt(), image[at + 1].GetInt(), image[at + 2].GetInt(),
                                image[at + 3].GetInt()};
    };
    EXPECT_EQ(pixel(0), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(pixel(12), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(pixel(16), (std::vector<int>{255, 0, 0, 255}));
    // Two blue and two red pixels give (255 + 255 + 0 + 0) / 4 = 127.5 for both channels, stored
    // as 128. The last level averages two equal pixels and so keeps 128.
    EXPECT_EQ(pixel(32), (std::vector<int>{128, 0, 128, 255}));
    EXPECT_EQ(pixel(40), (std::vector<int>{128, 0, 128, 255}));

    const std::string material = Inspect(4);
    // These are literal pieces of the tool's output, line breaks and indentation included, so a
    // change to its JSON layout breaks them too. The references to shader and texture have file ID
    // 0 because all three assets are in the same file.
    for (const char* expected :
         {"\"m_Shader\": {\n    \"m_FileID\": 0,\n    \"m_PathID\": 3", "\"first\": \"_MainTex\"",
          "\"m_Texture\": {\n            \"m_FileID\": 0,\n            \"m_PathID\": 2", "\"second\": 1.5"})
        EXPECT_NE(material.find(expected), std::string::npos) << expected << "\n" << material;

    // The manager in place has to go before another is set up. The new one is rooted in the built
    // data folder, so "sharedassets0.assets" means the file just built.
    CleanupPersistentManager();
    InitPathNamePersistentManager(Path("app/resources/Data").c_str());
    Shader* shader =
        PPtr<Shader>(GetPersistentManager().GetInstanceIDFromPathAndFileID("sharedassets0.assets", 3));
    ASSERT_NE(shader, nullptr);
    const SerializedShader& form = shader->GetParsedForm();
    EXPECT_EQ(form.m_Name, "Test/Tinted");
    ASSERT_EQ(form.m_PropInfo.m_Props.size(), 2u);
    EXPECT_EQ(form.m_PropInfo.m_Props[0].m_DefTexture.m_DefaultName, "grey");
    EXPECT_EQ(form.m_PropInfo.m_Props[1].m_Type, kSerializedPropRange);
    // The property line reads "range 0.5 0 2"; its third number is expected at index 2.
    EXPECT_EQ(form.m_PropInfo.m_Props[1].m_DefValue[2], 2.0f);
    ASSERT_EQ(form.m_SubShaders.size(), 1u);
    EXPECT_EQ(form.m_SubShaders[0].m_Tags.tags.at("Queue"), "Transparent");
    ASSERT_EQ(form.m_SubShaders[0].m_Passes.size(), 1u);
    EXPECT_EQ(form.m_SubShaders[0].m_Passes[0].m_Name, "FIRST");
    EXPECT_EQ(form.m_SubShaders[0].m_Passes[0].m_Tags.tags.at("LightMode"), "ForwardBase");
    // The pass's render states: blending (alpha factors following the colour ones), no depth
    // writes, an always-passing depth test, culling from a material property, no alpha writes.
    const SerializedShaderState& state = form.m_SubShaders[0].m_Passes[0].m_State;
    EXPECT_EQ(state.rtBlend[0].srcBlend.val, float(kBlendSrcAlpha));
    EXPECT_EQ(state.rtBlend[0].destBlend.val, float(kBlendOneMinusSrcAlpha));
    EXPECT_EQ(state.rtBlend[0].srcBlendAlpha.val, float(kBlendSrcAlpha));
    EXPECT_EQ(state.rtBlend[0].destBlendAlpha.val, float(kBlendOneMinusSrcAlpha));
    EXPECT_EQ(state.rtBlend[0].colMask.val, float(kColorWriteR | kColorWriteG | kColorWriteB));
    EXPECT_EQ(state.zWrite.val, 0.0f);
    EXPECT_EQ(state.zTest.val, float(kFuncAlways));
    // The shader gives culling as [_CullMode], so the property's name is checked here rather than
    // a fixed value.
    EXPECT_EQ(state.culling.name, "_CullMode");
    // The test shader has no offset directive, so this checks the default.
    EXPECT_EQ(state.offsetFactor.val, 0.0f);
    // Both platforms must have a blob of their own. For each one the platform's block is
    // extracted, its first entry located and that entry parsed into a program.
    for (uint32_t platform : {kShaderCompPlatformGLES3Plus, kShaderCompPlatformGLES20})
    {
        std::vector<uint8_t> block;
        std::string error;
        ASSERT_TRUE(ExtractPlatformBlob(shader->GetBlobs(), platform, block, error)) << error;
        const uint8_t* data = nullptr;
        size_t size = 0;
        ASSERT_TRUE(GetBlobData(block, 0, &data, &size));
        ShaderGpuProgramType type;
        GpuProgramDesc program;
        ASSERT_TRUE(ReadGlesProgramData(data, size, type, program));
        // The #ifdef line is part of the expected text: the stored source keeps its stage
        // sections, so a stage is still selected by a define when the source is compiled.
        EXPECT_NE(program.source.find("#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }"),
                  std::string::npos)
            << program.source;
        ASSERT_EQ(program.samplers.size(), 1u);
        EXPECT_EQ(program.samplers[0].name, "_MainTex");
    }
    // Loading made this an object in the engine's global state, so the test has to destroy it.
    DestroySingleObject(shader);
}

// Block compression: every level is its own DXT1 blocks (8 bytes for up to 4x4 pixels), and the
// blocks decode to the image, bottom row first.
TEST_F(BuildAssetTest, Dxt1TextureStoresCompressedLevels)
{
    std::string project = kProject;
    const std::string source = "\"source\": \"stripes.png\"";
    // Puts the option behind the first "source" entry, the one of Stripes. The search text must
    // match kProject exactly: if it weren't found, replace would get npos and throw
    // std::out_of_range.
    project.replace(project.find(source), source.size(), source + ", \"compression\": \"dxt1\"");
    std::ofstream(Path("project/project.json")) << project;
    std::string err;
    ASSERT_EQ(Build(err), 0) << err;
    rapidjson::Document json;
    const std::string texture = Inspect(2);
    ASSERT_FALSE(json.Parse(texture.c_str()).HasParseError()) << texture;
    EXPECT_EQ(json["m_TextureFormat"].GetInt(), 10);
    EXPECT_EQ(json["m_MipCount"].GetInt(), 3);
    // Levels of 4x2, 2x1 and 1x1 pixels each fill one whole block, so the size is 3 * 8 = 24
    // bytes.
    EXPECT_EQ(json["m_CompleteImageSize"].GetInt(), 24);
    const rapidjson::Value& image = json["image data"];
    ASSERT_EQ(image.Size(), 24u);
    uint8_t block[8];
    // Only the first eight bytes are taken, which are the block of the largest level.
    for (unsigned i = 0; i < 8; ++i)
        block[i] = uint8_t(image[i].GetUint());
    // Decompress writes a full 4x4 block of RGBA pixels, 64 bytes, although the image has just two
    // rows. The rows from byte 32 on are padding and aren't checked.
    uint8_t pixels[16 * 4];
    squish::Decompress(pixels, block, squish::kDxt1);
    for (int x = 0; x < 4; ++x)
    {
        // Exact equality works despite the lossy format, because DXT1's 5:6:5 end colours can hold
        // pure blue and pure red: a 5-bit 31 expands to (31 << 3) | (31 >> 2) = 255.
        EXPECT_EQ(std::vector<int>(pixels + x * 4, pixels + x * 4 + 4), (std::vector<int>{0, 0, 255, 255}))
            << x;
        EXPECT_EQ(std::vector<int>(pixels + 16 + x * 4, pixels + 16 + x * 4 + 4),
                  (std::vector<int>{255, 0, 0, 255}))
            << x;
    }
}

// ASTC through the astcenc program: one 16-byte block per level here, which astcenc itself decodes
// back to the image, bottom row first.
TEST_F(BuildAssetTest, AstcTextureStoresOneBlockPerSmallLevel)
{
    std::string project = kProject;
    const std::string source = "\"source\": \"stripes.png\"";
    project.replace(project.find(source), source.size(), source + ", \"compression\": \"astc4x4\"");
    std::ofstream(Path("project/project.json")) << project;
    std::string err;
    ASSERT_EQ(Build(err), 0) << err;
    rapidjson::Document json;
    const std::string texture = Inspect(2);
    ASSERT_FALSE(json.Parse(texture.c_str()).HasParseError()) << texture;
    EXPECT_EQ(json["m_TextureFormat"].GetInt(), 54);
    // Three levels of one 16-byte block each, however few pixels a level has.
    EXPECT_EQ(json["m_CompleteImageSize"].GetInt(), 48);
    const rapidjson::Value& image = json["image data"];
    ASSERT_EQ(image.Size(), 48u);
    // The first level as an .astc file of its own (header: magic, block size, image size).
    std::string file = std::string("\x13\xab\xa1\x5c\x04\x04\x01", 7) +
                       std::string("\x04\x00\x00\x02\x00\x00\x01\x00\x00", 9);
    // The two header pieces above have explicit lengths because their zero bytes would end a plain
    // C string early. They make 7 + 9 = 16 bytes, and the 16 bytes of the first level's block
    // follow.
    for (unsigned i = 0; i < 16; ++i)
        file.push_back(char(image[i].GetUint()));
    std::ofstream(Path("level0.astc"), std::ios::binary) << file;
    // The program is looked up on the PATH; if it isn't there, the shell's non-zero status fails
    // this assertion.
    ASSERT_EQ(
        std::system(("astcenc -dl " + Path("level0.astc") + " " + Path("level0.png") + " -silent").c_str()),
        0);
    png_image decoded;
    std::memset(&decoded, 0, sizeof(decoded));
    decoded.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&decoded, Path("level0.png").c_str()));
    // Set after the begin call, which fills in the file's own format, and before PNG_IMAGE_SIZE,
    // which computes the buffer size from it. For 4x2 RGBA pixels that is 32 bytes.
    decoded.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(decoded));
    ASSERT_TRUE(png_image_finish_read(&decoded, nullptr, pixels.data(), 0, nullptr));
    ASSERT_EQ(pixels.size(), 32u);
    for (int x = 0; x < 4; ++x)
    {
        EXPECT_EQ(std::vector<int>(pixels.begin() + x * 4, pixels.begin() + x * 4 + 4),
                  (std::vector<int>{0, 0, 255, 255}));
        EXPECT_EQ(std::vector<int>(pixels.begin() + 16 + x * 4, pixels.begin() + 20 + x * 4),
                  (std::vector<int>{255, 0, 0, 255}));
    }
}

// A large texture's image goes into "sharedassets0.assets.resS" and the object keeps only where it
// is; the engine's reader fetches it from there with the same bytes an inline copy holds. A small
// one asked to stream shares the file, on the next 16-byte boundary.
TEST_F(BuildAssetTest, LargeTexturesAreStreamedFromTheResourceFile)
{
    const int width = 300, height = 200;
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    // The low byte of i * 7 repeats every 256 bytes; mixing in i >> 9, which changes every 512,
    // breaks that up, so misplaced data is more likely to show in the comparison.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t((i * 7) ^ (i >> 9));
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    ASSERT_TRUE(
        png_image_write_to_file(&image, Path("project/big.png").c_str(), 0, pixels.data(), 0, nullptr));
    // The same picture is built twice, once left to the size rule and once forced inline, so the
    // two can be compared after loading. The path IDs are again 2, 3 and 4 in this order.
    std::ofstream(Path("project/project.json")) << R"({"assets": [
      {"name": "Big", "class": "Texture2D", "source": "big.png"},
      {"name": "Small", "class": "Texture2D", "source": "stripes.png", "streamed": true},
      {"name": "BigInline", "class": "Texture2D", "source": "big.png", "streamed": false}]})";
    std::string err;
    ASSERT_EQ(Build(err), 0) << err;
    const fs::path resource = Path("app/resources/Data/sharedassets0.assets.resS");
    ASSERT_TRUE(fs::is_regular_file(resource));

    rapidjson::Document big, small;
    ASSERT_FALSE(big.Parse(Inspect(2).c_str()).HasParseError());
    ASSERT_FALSE(small.Parse(Inspect(3).c_str()).HasParseError());
    EXPECT_EQ(big["image data"].Size(), 0u);
    // Read from the result instead of being written down here; the offset, file size and loaded
    // size below are all checked against it.
    const unsigned bigBytes = big["m_StreamData"]["size"].GetUint();
    EXPECT_EQ(big["m_StreamData"]["offset"].GetUint(), 0u);
    EXPECT_STREQ(big["m_StreamData"]["path"].GetString(), "sharedassets0.assets.resS");
    // Adding 15 and dividing by 16 in whole numbers rounds up to a multiple of 16: 100 would
    // become 112, while 112 stays 112.
    EXPECT_EQ(small["m_StreamData"]["offset"].GetUint(), (bigBytes + 15) / 16 * 16);
    EXPECT_EQ(small["m_StreamData"]["size"].GetUint(), 44u);
    // The padded big image plus the small one's 44 bytes account for the whole file, so the inline
    // texture added nothing to it.
    EXPECT_EQ(fs::file_size(resource), (bigBytes + 15) / 16 * 16 + 44);

    // Has to come before the loads below, which need real Texture2D objects with their image data.
    UseEngineAssetClasses();
    CleanupPersistentManager();
    InitPathNamePersistentManager(Path("app/resources/Data").c_str());
    auto load = [](int64_t pathID)
    {
        return PPtr<Texture2D>(
            GetPersistentManager().GetInstanceIDFromPathAndFileID("sharedassets0.assets", pathID));
    };
    Texture2D* streamed = load(2);
    Texture2D* stripes = load(3);
    Texture2D* inlined = load(4);
    ASSERT_NE(streamed, nullptr);
    ASSERT_NE(stripes, nullptr);
    ASSERT_NE(inlined, nullptr);
    EXPECT_EQ(streamed->GetDataWidth(), width);
    // Each level halves the size, rounding down: widths 300, 150, 75, 37, 18, 9, 4, 2 and 1 make
    // nine levels.
    EXPECT_EQ(streamed->GetMipCount(), 9);
    ASSERT_EQ(streamed->GetImageData().size(), size_t(bigBytes));
    // The streamed object had no image bytes of its own in the asset file, so equality shows that
    // they were fetched from the resource file.
    EXPECT_TRUE(streamed->GetImageData() == inlined->GetImageData());
    ASSERT_EQ(stripes->GetImageData().size(), 44u);
    EXPECT_EQ(stripes->GetImageData()[2], 255); // the bottom row first: blue
    for (Texture2D* texture : {streamed, stripes, inlined})
        DestroySingleObject(texture);
}

TEST_F(BuildAssetTest, BadAssetsNameTheirFault)
{
    // One broken project: the file to overwrite, its whole new text, and a piece of the message
    // that must appear on stderr.
    struct Case
    {
        const char* file;
        const char* text;
        const char* message;
    };
    // Messages are matched as substrings, so a path in front or a longer list behind doesn't
    // matter. The numbers after "tinted.glsl:" count lines from 1; for the pass without a VERTEX
    // section it is the line of the #pass directive.
    const Case kCases[] = {
        {"project.json",
         R"({"assets": [{"name": "S", "class": "Texture2D", "source": "stripes.png", "streamed": 1}]})",
         "asset 'S': \"streamed\" must be true or false"},
        {"project.json",
         R"({"assets": [{"name": "S", "class": "Texture2D", "source": "stripes.png", "mipmap": false}]})",
         "asset 'S': unknown key \"mipmap\""},
        {"project.json", R"({"assets": [{"name": "M", "class": "Material", "compression": "dxt1"}]})",
         "asset 'M': \"compression\" is an option of a Texture2D imported from a \"source\""},
        {"tinted.glsl", "#pass A\n#property _X wobble 1\n", "tinted.glsl:2: unknown property type 'wobble'"},
        {"tinted.glsl", "#pass A\nvoid main() {}\n", "tinted.glsl:1: the pass needs \"#ifdef VERTEX\""},
        {"tinted.glsl", "float x;\n", "tinted.glsl:1: GLSL before the first #pass"},
        {"tinted.glsl", "#zwrite Off\n#pass A\n", "tinted.glsl:1: #zwrite before the first #pass"},
        {"tinted.glsl", "#pass A\n#blend SrcAlpha Lots\n",
         "tinted.glsl:2: #blend: 'Lots' is not one of Zero, One, DstColor"},
        {"tinted.glsl", "#pass A\n#cull\n", "tinted.glsl:2: #cull takes Back, Front or Off"},
        {"tinted.glsl", "#pass A\n#colormask RGBX\n", "tinted.glsl:2: #colormask: 'RGBX' is not 0"},
        {"tinted.glsl", "#tag Queue Later\n#pass A\n", "tinted.glsl:1: the Queue tag takes Background"},
        {"stripes.png", "not an image", "stripes.png' is not a readable PNG or JPEG image"},
        {"project.json",
         R"({"assets": [{"name": "S", "class": "Texture2D", "source": "stripes.png", "compression": "pvrtc"}]})",
         "asset 'S': \"compression\" takes \"none\", \"dxt1\", \"dxt5\" or \"astc4x4\""},
        {"project.json",
         R"({"assets": [{"name": "Paint", "class": "Material", "fields": {"m_SavedProperties": {"m_TexEnvs": {"_MainTex": {"m_Scale": [1, 1]}}}}}]})",
         "asset 'Paint': m_SavedProperties.m_TexEnvs._MainTex.m_Texture: not given"},
        {"project.json",
         R"({"assets": [{"name": "Paint", "class": "Material", "fields": {"m_Shader": "Nothing"}}]})",
         "asset 'Paint': m_Shader: nothing named 'Nothing'"},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.message);
        // Undoes the previous case, so just one file is wrong at a time and the message can't stem
        // from an earlier one.
        WriteGoodFiles();
        std::ofstream(Path("project") + "/" + c.file) << c.text;
        std::string err;
        // Exactly 1 is required, which tells a reported error from a crash, for which Build
        // returns -1.
        EXPECT_EQ(Build(err), 1);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        // WriteGoodFiles removed the directory before the build, so finding it here would mean
        // that the failed build left output behind.
        EXPECT_FALSE(fs::exists(Path("app")));
    }
}
} // namespace
