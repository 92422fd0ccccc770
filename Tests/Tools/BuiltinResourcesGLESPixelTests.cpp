// The built-in shaders on the OpenGL ES device (llvmpipe): each compiles, and drawn on the built-in
// quad each gives its colour: magenta for errors, the material's colour, the texture under it, the
// default shader's fixed light.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshPrimitives.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/Runtime/GfxDevice/GfxGLESTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderTestSupport.h"
#include "Tools/BuiltinResources/BuiltinResourceGenerator.h"

namespace
{
// Draws one quad with each built-in shader and reads the pixels back. SetUp makes the test device
// the global one, then creates and uploads a quad and a white texture that the cases share. For
// each shader the test builds the parsed form, creates its programs for the device's renderer,
// sets up a material and passes it to Draw, which clears, draws and returns the image. The
// shader's GPU programs are released at the end of each pass, while the device still exists.
class BuiltinShaderPixels : public GLESDeviceTest
{
protected:
    void SetUp() override
    {
        GLESDeviceTest::SetUp();
        // A fatal failure inside the base SetUp returns only from that function, so it has to be
        // checked before the device is used.
        ASSERT_FALSE(HasFatalFailure());
        EnsureObjectModelForTests();
        // The mesh and texture uploads below take no device argument, so the global device must be
        // set before them.
        SetGfxDevice(&Dev());
        BeginFlatFrame();
        m_Quad = CreateObjectFromCode<Mesh>(kAwakeDefault);
        ASSERT_TRUE(BuildPrimitiveMesh(kPrimitiveQuad, *m_Quad));
        ASSERT_TRUE(m_Quad->UploadMeshData(false));
        m_White = CreateObjectFromCode<Texture2D>(kAwakeDefault);
        ASSERT_TRUE(m_White->InitTexture(4, 4, kTexFormatRGBA32, false));
        // 4 x 4 pixels of 4 bytes are 64 bytes. With a white texture, the textured shaders show
        // the material's colour unchanged.
        const std::vector<uint8_t> white(64, 255);
        ASSERT_TRUE(m_White->LoadRawTextureData(white.data(), white.size()));
        ASSERT_TRUE(m_White->UploadToGfxDevice());
    }
    void TearDown() override
    {
        // The mesh and the texture go while the device is still set, and the base class shuts down
        // last.
        DestroySingleObject(m_Quad);
        DestroySingleObject(m_White);
        SetGfxDevice(nullptr);
        GLESDeviceTest::TearDown();
    }
    std::vector<uint8_t> Draw(Material& material)
    {
        // Clearing colour and depth keeps one case's image out of the next and gives the black
        // expected outside the quad.
        Dev().Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        EXPECT_TRUE(material.SetPassFast(Dev()));
        MeshBuffers buffers;
        EXPECT_TRUE(m_Quad->GetMeshBuffers(buffers));
        ChannelAssigns channels;
        // The normal feeds the default shader's light and the texture coordinate the textured
        // shaders.
        channels.Assign(kShaderChannelVertex);
        channels.Assign(kShaderChannelNormal);
        channels.Assign(kShaderChannelTexCoord0);
        const DrawBuffersRange range = m_Quad->GetSubMeshDrawBuffersRange(0);
        Dev().DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1,
                          buffers.declaration, channels);
        return ReadBack();
    }
    Mesh* m_Quad = nullptr;
    Texture2D* m_White = nullptr;
};
} // namespace

TEST_F(BuiltinShaderPixels, EachBuiltinShaderCompilesAndDrawsItsColour)
{
    // The default shader's factor, 0.678, times 255 is about 172.9, hence the 173. A case with
    // checkColour false still has to compile, have a GPU program and leave the corner black.
    const struct
    {
        const builtin::BuiltinShaderSource& source;
        int r, g, b;
        bool checkColour;
    } cases[] = {
        {builtin::GetErrorShaderSource(), 255, 0, 255, true},
        {builtin::GetClearShaderSource(), 0, 255, 0, true},
        {builtin::GetColoredShaderSource(), 0, 0, 0, false}, // vertex colours: the quad has none
        {builtin::GetUnlitColorShaderSource(), 0, 255, 0, true},
        {builtin::GetUnlitTextureShaderSource(), 0, 255, 0, true},
        // The fixed light meets the quad's -Z normal at about 60 degrees: 0.35 + 0.65 x 0.505.
        {builtin::GetDefaultShaderSource(), 0, 173, 0, true},
    };
    for (const auto& c : cases)
    {
        ScopedObject<Shader> shader;
        std::string error;
        ASSERT_TRUE(builtin::BuildBuiltinShader(*shader, c.source, error)) << c.source.name << ": " << error;
        ASSERT_TRUE(shader->CreateFromParsedForm(Dev().GetRenderer())) << c.source.name;
        ScopedMaterial material(shader.Get());
        // Every shader gets the same green and the same texture. Magenta from the error shader
        // therefore shows that it ignores the material.
        material->SetColor("_Color", ColorRGBAf(0, 1, 0, 1));
        material->SetTexture("_MainTex", m_White);
        const std::vector<uint8_t> pixels = Draw(*material);
        // The lookup uses an empty keyword set, the variant without keywords, and a non-null
        // gpuProgram shows that this device has a program for it.
        const Tessark::SubProgram* sub =
            shader->GetProgram().GetMatchingSubProgram(ShaderKeywordSet(), &Dev());
        ASSERT_NE(sub, nullptr) << c.source.name;
        EXPECT_NE(sub->gpuProgram, nullptr) << c.source.name;
        if (c.checkColour)
        {
            SCOPED_TRACE(c.source.name);
            ExpectColor(Pixel(pixels, 32, 32), c.r, c.g, c.b, 3);
        }
        ExpectColor(Pixel(pixels, 2, 2), 0, 0, 0); // outside the quad
        // This must come before the end of the loop body, where the material and then the shader
        // are destroyed.
        shader->ReleaseGpuPrograms(Dev());
    }
}
