// A mesh drawn with a material through the OpenGL ES device on llvmpipe: the material's colour, a
// property block over it, a keyword switching the variant and the pass state, read back as pixels.
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Tests/Runtime/BaseClasses/LogCapture.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"
#include "Tests/Runtime/GfxDevice/GfxGLESTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderTestSupport.h"

namespace
{
// Writes _Color straight to the pixel, so a pixel read back tells which source supplied the value:
// material, block, global sheet or shader default. Both stages share one text and are told apart
// by the VERTEX and FRAGMENT defines.
const char* kTintSource = R"(
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform vec4 _Color;
void main() { gl_FragColor = _Color; }
#endif
)";

// Ignores the red, green and blue of _Color but multiplies by its alpha, so the uniform is still
// used. With an alpha of 1 the pixel is pure blue whatever the tint, which sets this variant apart
// from the tint program.
const char* kBlueSource = R"(
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform vec4 _Color;
void main() { gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0) * _Color.a; }
#endif
)";

// Gives each test a shader with two variants, a quad and a Draw helper that returns the frame. The
// quad spans -0.5 to 0.5, so the tests sample pixel (32, 32) for the drawn colour and pixel (4, 4)
// for the clear colour around it.
class GLESMaterialPixels : public GLESDeviceTest
{
protected:
    void SetUp() override
    {
        GLESDeviceTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so it is checked
        // again here before anything uses the device.
        ASSERT_FALSE(HasFatalFailure());
        EnsureObjectModelForTests();
        // Set before the shader and mesh are built, and cleared in TearDown only after both are
        // gone.
        SetGfxDevice(&Dev());
        BeginFlatFrame();

        m_Shader = std::make_unique<ScopedObject<Shader>>("Test/Tint");
        // The position in this list is the index the variants refer to: 0 is the tint program, 1
        // the blue one.
        std::vector<std::vector<uint8_t>> entries(2);
        const ShaderGpuProgramType type = IsExactGLES2Run() ? kShaderGpuProgramGLES2 : kShaderGpuProgramGLES3;
        GpuProgramDesc desc;
        desc.source = kTintSource;
        WriteGlesProgramData(type, desc, entries[0]);
        desc.source = kBlueSource;
        WriteGlesProgramData(type, desc, entries[1]);
        ShaderPlatformBlobs blobs;
        // The platform key comes from the device's own renderer, the same one passed to
        // CreateFromBlob, so the lookup finds this block on either kind of run.
        ASSERT_TRUE(AddPlatformBlob(blobs, GetShaderCompilerPlatform(Dev().GetRenderer()),
                                    BuildProgramBlock(entries)));
        // Each pair is a keyword list and an entry index: no keywords picks the tint, TEST_BLUE
        // the blue program. The white default set next is what a material shows until it gets its
        // own _Color.
        ASSERT_TRUE((*m_Shader)->CreateFromBlob(blobs, {{"", 0}, {"TEST_BLUE", 1}}, Dev().GetRenderer()));
        (*m_Shader)->GetDefaultProperties().SetVector(Tessark::FastPropertyName("_Color"),
                                                      Vector4f(1, 1, 1, 1));

        // Held by a raw pointer, so TearDown has to destroy it.
        m_Mesh = CreateObjectFromCode<Mesh>(kAwakeDefault);
        // Four corners for two triangles, 0-1-2 and 0-2-3, which share the diagonal from the first
        // corner to the third.
        const Vector3f quad[4] = {{-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}};
        ASSERT_TRUE(m_Mesh->SetVertices(quad, 4));
        m_Mesh->SetSubMeshCount(1);
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        ASSERT_TRUE(m_Mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles));
        ASSERT_TRUE(m_Mesh->UploadMeshData(false));
    }
    void TearDown() override
    {
        // TearDown runs even when an assertion stopped SetUp early, and then there may be no mesh
        // yet.
        if (m_Mesh)
            DestroySingleObject(m_Mesh);
        m_Shader.reset(); // releases its programs while the device lives
        SetGfxDevice(nullptr);
        GLESDeviceTest::TearDown();
    }

    // Draws the quad once over a fresh black frame and returns the whole frame. The keyword set
    // passed along is empty, so a variant other than the plain one can only come from the
    // material's own keywords.
    std::vector<uint8_t> Draw(Material& material, const MaterialPropertyBlock* block = nullptr)
    {
        // Clearing on each call keeps successive draws independent: a draw whose fragments are all
        // rejected reads as black, not as the previous picture.
        Dev().Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(material.SetPassFast(Dev(), ShaderKeywordSet(), block));
        MeshBuffers buffers;
        EXPECT_TRUE(m_Mesh->GetMeshBuffers(buffers));
        ChannelAssigns channels;
        // Both programs read only the position, so no other channel is assigned.
        channels.Assign(kShaderChannelVertex);
        const DrawBuffersRange range = m_Mesh->GetSubMeshDrawBuffersRange(0);
        Dev().DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1,
                          buffers.declaration, channels);
        return ReadBack();
    }

    // A pointer rather than a plain member, so that TearDown can destroy the shader at a chosen
    // moment instead of after the base class has finished.
    std::unique_ptr<ScopedObject<Shader>> m_Shader;
    Mesh* m_Mesh = nullptr;
};
} // namespace

TEST_F(GLESMaterialPixels, MaterialColourBlockAndKeywordDecideThePixels)
{
    ScopedMaterial material(m_Shader->Get());
    material->SetColor("_Color", ColorRGBAf(1, 0.5f, 0, 1));
    std::vector<uint8_t> pixels = Draw(*material);
    // Green is 0.5 * 255 = 127.5, expected as 128.
    ExpectColor(Pixel(pixels, 32, 32), 255, 128, 0);
    ExpectColor(Pixel(pixels, 4, 4), 0, 0, 0);

    MaterialPropertyBlock block;
    block.SetColor("_Color", ColorRGBAf(0, 1, 0, 1));
    pixels = Draw(*material, &block);
    ExpectColor(Pixel(pixels, 32, 32), 0, 255, 0);
    EXPECT_EQ(material->GetColor("_Color").g, 0.5f); // the block left the material alone

    // Created without a shader, so the one it draws with has to arrive through the copy.
    ScopedMaterial blue(nullptr);
    blue->CopyPropertiesFromMaterial(*material);
    blue->EnableKeyword("TEST_BLUE");
    pixels = Draw(*blue);
    ExpectColor(Pixel(pixels, 32, 32), 0, 0, 255);
    // Drawing the first material again shows that the keyword enabled on the copy did not reach
    // it.
    pixels = Draw(*material);
    ExpectColor(Pixel(pixels, 32, 32), 255, 128, 0);
}

TEST_F(GLESMaterialPixels, UnsupportedShaderDrawsAsTheDefaultShader)
{
    ShaderPlatformBlobs broken;
    AddPlatformBlob(broken, 12345, BuildProgramBlock({})); // no entry for this device's platform
    ScopedObject<Shader> unsupported("Test/Broken");
    // Creation fails, yet the shader object stays usable as a material's shader, which the rest of
    // the test relies on.
    EXPECT_FALSE(unsupported->CreateFromBlob(broken, {{"", 0}}, Dev().GetRenderer()));
    ScopedMaterial material(unsupported.Get());
    material->SetColor("_Color", ColorRGBAf(0, 1, 1, 1));

    Dev().Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    EXPECT_FALSE(material->SetPassFast(Dev())); // no default shader yet: nothing to bind
    // The default is shared by all shaders, so it is set back to null before the fixture releases
    // the shader it names. The cyan comes from the material: its _Color is handed to the default
    // shader by name.
    Shader::SetDefault(m_Shader->Get());
    const std::vector<uint8_t> pixels = Draw(*material);
    Shader::SetDefault(nullptr);
    ExpectColor(Pixel(pixels, 32, 32), 0, 255, 255);
}

TEST_F(GLESMaterialPixels, PassStateTakesConstantsAndMaterialProperties)
{
    Shader& shader = **m_Shader;
    // A reference into the parsed form. The edits reach the drawn pass through
    // CreateFromParsedForm below, which builds the shader again from that form.
    SerializedShaderState& state = shader.GetParsedForm().m_SubShaders[0].m_Passes[0].m_State;
    state.rtBlend[0].srcBlend = SerializedShaderFloatValue(kBlendSrcAlpha);
    state.rtBlend[0].destBlend = SerializedShaderFloatValue(kBlendOneMinusSrcAlpha);
    state.zTest.name = "_ZTest"; // from the material, the constant (less-equal) when it has none
    ASSERT_TRUE(shader.CreateFromParsedForm(Dev().GetRenderer()));

    ScopedMaterial material(&shader);
    material->SetColor("_Color", ColorRGBAf(0, 0, 1, 0.5f));
    std::vector<uint8_t> pixels = Draw(*material);
    ExpectColor(Pixel(pixels, 32, 32), 0, 0, 128, 3); // half of the blue over the black clear
    // No fragment passes this test, so the black clear remains. The block further down replaces it
    // with a test that always passes, and the blended 128 returns.
    material->SetFloat("_ZTest", kFuncNever);
    pixels = Draw(*material);
    ExpectColor(Pixel(pixels, 32, 32), 0, 0, 0);
    MaterialPropertyBlock block; // the renderer's block wins over the material
    block.SetFloat("_ZTest", kFuncAlways);
    pixels = Draw(*material, &block);
    ExpectColor(Pixel(pixels, 32, 32), 0, 0, 128, 3);
}

TEST_F(GLESMaterialPixels, ShaderWhoseProgramDoesNotCompileIsSetAsideBeforeTheFirstDraw)
{
    GpuProgramDesc desc;
    desc.source = "#ifdef VERTEX\nthis is not GLSL\n#endif\n#ifdef FRAGMENT\nnor this\n#endif\n";
    std::vector<uint8_t> entry;
    WriteGlesProgramData(kShaderGpuProgramGLES2, desc, entry);
    ShaderPlatformBlobs blobs;
    ASSERT_TRUE(
        AddPlatformBlob(blobs, GetShaderCompilerPlatform(Dev().GetRenderer()), BuildProgramBlock({entry})));
    ScopedObject<Shader> broken("Test/DoesNotCompile");
    // Creation succeeds because the source has not been compiled at this point; the first draw
    // does that.
    ASSERT_TRUE(broken->CreateFromBlob(blobs, {{"", 0}}, Dev().GetRenderer()));
    EXPECT_TRUE(broken->IsSupported()); // not known until the device has tried
    ScopedMaterial material(broken.Get());
    material->SetColor("_Color", ColorRGBAf(1, 1, 0, 1));
    Shader::SetDefault(m_Shader->Get());
    std::vector<uint8_t> pixels;
    {
        // The capture covers just the draw, which is where the failed compile is reported. The
        // pixels are declared outside so they outlive it.
        LogCapture log;
        pixels = Draw(*material);
        EXPECT_TRUE(log.Contains("Unsupported: 'Test/DoesNotCompile' - Setting to default shader."));
    }
    Shader::SetDefault(nullptr);
    EXPECT_FALSE(broken->IsSupported());
    ExpectColor(Pixel(pixels, 32, 32), 255, 255, 0);
}

// A value neither the renderer's block nor the material holds comes from the global sheet; what the
// material holds wins over it.
TEST_F(GLESMaterialPixels, GlobalPropertiesFillWhatTheMaterialDoesNotHold)
{
    // Built without declaring any property, so its materials hold no _Color and the global value
    // can show through.
    ScopedObject<Shader> undeclared("Test/GlobalTint");
    std::vector<std::vector<uint8_t>> entries(1);
    GpuProgramDesc desc;
    desc.source = kTintSource;
    WriteGlesProgramData(IsExactGLES2Run() ? kShaderGpuProgramGLES2 : kShaderGpuProgramGLES3, desc,
                         entries[0]);
    ShaderPlatformBlobs blobs;
    ASSERT_TRUE(
        AddPlatformBlob(blobs, GetShaderCompilerPlatform(Dev().GetRenderer()), BuildProgramBlock(entries)));
    ASSERT_TRUE(undeclared->CreateFromBlob(blobs, {{"", 0}}, Dev().GetRenderer()));

    Tessark::GetGlobalProperties().SetVector(Tessark::FastPropertyName("_Color"), Vector4f(0, 1, 0, 1));
    ScopedMaterial global(undeclared.Get());
    ExpectColor(Pixel(Draw(*global), 32, 32), 0, 255, 0);

    // The fixture's shader declares _Color (white by default): its materials keep their own.
    ScopedMaterial declared(m_Shader->Get());
    ExpectColor(Pixel(Draw(*declared), 32, 32), 255, 255, 255);
    Tessark::ReleaseGlobalProperties();
    // With the sheet released nothing supplies _Color, and the pixel goes black instead of keeping
    // the green of the earlier draw.
    ExpectColor(Pixel(Draw(*global), 32, 32), 0, 0, 0);
}
