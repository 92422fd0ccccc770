// Shaders and materials through their serialized bytes: the parsed form, the blob tables and the
// saved material values come back as they were written, and a read shader builds its passes.
#include <gtest/gtest.h>

#include "Runtime/Serialize/ObjectBytes.h"
#include "Runtime/Shaders/GpuPrograms/ShaderBlob.h"
#include "Runtime/Shaders/ShaderQueue.h"
#include "Tests/Runtime/BaseClasses/LogCapture.h"
#include "Tests/Runtime/Shaders/ShaderTestSupport.h"

namespace
{
// Packs the same entry twice, so a shader can have variants at blob index 0 and 1. The text is a
// placeholder, not GLSL; these tests look at the tables around it.
ShaderPlatformBlobs OneProgramBlobs()
{
    GpuProgramDesc desc;
    desc.source = "program";
    std::vector<uint8_t> entry;
    WriteGlesProgramData(kShaderGpuProgramGLES3, desc, entry);
    ShaderPlatformBlobs blobs;
    EXPECT_TRUE(AddPlatformBlob(blobs, kShaderCompPlatformGLES3Plus, BuildProgramBlock({entry, entry})));
    return blobs;
}
} // namespace

// Fills a parsed form with values unlikely to be defaults, writes and reads it, compares the
// fields, and only then builds passes from the copy. A field lost on either side of the trip shows
// up as a mismatch.
TEST(ShaderSerialize, ParsedFormAndBlobRoundTripAndTheReadShaderBuildsItsPasses)
{
    ScopedObject<Shader> source("Test/Written");
    ASSERT_TRUE(
        source->CreateFromBlob(OneProgramBlobs(), {{"", 0}, {"SER_A SER_B", 1}}, kGfxRendererOpenGLES3x));
    SerializedShader& form = source->GetParsedForm();
    SerializedProperty color;
    color.m_Name = "_Color";
    color.m_Type = kSerializedPropColor;
    // Only red and alpha are set; the red value is looked up as x in the default properties at the
    // end.
    color.m_DefValue[0] = 0.25f;
    color.m_DefValue[3] = 1.0f;
    form.m_PropInfo.m_Props.push_back(color);
    form.m_FallbackName = "Test/Other";
    // Transparent stands for 3000, so the built shader is expected to report 3000 + 5 = 3005.
    form.m_SubShaders[0].m_Tags.tags["Queue"] = "Transparent+5";
    form.m_SubShaders[0].m_LOD = 200;
    SerializedPass& pass = form.m_SubShaders[0].m_Passes[0];
    pass.m_Name = "MAIN";
    pass.m_Tags.tags["LightMode"] = "ForwardBase";
    pass.m_State.zTest.name = "_ZTest";
    // The fourth blend state rather than the first, so a writer that stopped after one render
    // target would be caught.
    pass.m_State.rtBlend[3].srcBlend.val = 5;
    pass.m_State.stencilOpBack.comp.val = 3;
    // Only the second sub-program gets a texture parameter; it exists because the shader was
    // created with two variants.
    pass.progVertex.m_SubPrograms[1].m_TextureParams.resize(1);
    pass.progVertex.m_SubPrograms[1].m_TextureParams[0].m_SamplerIndex = 7;

    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToVector(*source, bytes));
    // Starts without a name, so the one checked below must have come from the bytes.
    ScopedObject<Shader> read;
    ASSERT_TRUE(ReadObjectFromVector(*read, bytes));
    EXPECT_STREQ(read->GetName(), "Test/Written");
    const SerializedShader& back = read->GetParsedForm();
    ASSERT_EQ(back.m_SubShaders.size(), 1u);
    ASSERT_EQ(back.m_SubShaders[0].m_Passes.size(), 1u);
    const SerializedPass& p = back.m_SubShaders[0].m_Passes[0];
    EXPECT_EQ(back.m_FallbackName, "Test/Other");
    EXPECT_EQ(back.m_SubShaders[0].m_LOD, 200);
    EXPECT_EQ(p.m_Name, "MAIN");
    EXPECT_EQ(p.m_State.zTest.name, "_ZTest");
    EXPECT_EQ(p.m_State.rtBlend[3].srcBlend.val, 5.0f);
    EXPECT_EQ(p.m_State.stencilOpBack.comp.val, 3.0f);
    ASSERT_EQ(p.progVertex.m_SubPrograms.size(), 2u);
    EXPECT_EQ(p.progVertex.m_SubPrograms[1].m_BlobIndex, 1u);
    // The two names in "SER_A SER_B" became two keyword indices.
    EXPECT_EQ(p.progVertex.m_SubPrograms[1].m_KeywordIndices.size(), 2u);
    EXPECT_EQ(p.progVertex.m_SubPrograms[1].m_TextureParams[0].m_SamplerIndex, 7);
    EXPECT_EQ(read->GetBlobs().compressedBlob, source->GetBlobs().compressedBlob);
    EXPECT_EQ(read->GetBlobs().platforms, source->GetBlobs().platforms);

    // The checks above look at the stored form and blobs; this step builds the passes, queue and
    // default properties examined below.
    ASSERT_TRUE(read->CreateFromParsedForm(kGfxRendererOpenGLES3x));
    EXPECT_EQ(read->GetRenderQueue(), 3005);
    ASSERT_EQ(read->GetPassCount(), 1);
    EXPECT_EQ(read->GetPass(0)->type, kPassForwardBase);
    ShaderKeywordSet ab;
    // The names are given in the opposite order from the variant's, since matching goes by the set
    // of keywords. The result is sub-program 1.
    keywords::StringToKeywordSet("SER_B SER_A", ab);
    EXPECT_EQ(read->GetProgram().GetMatchingSubProgramIndex(ab, nullptr), 1);
    EXPECT_EQ(read->GetDefaultProperties().FindVector(Tessark::FastPropertyName("_Color"))->x, 0.25f);
}

TEST(ShaderSerialize, MaterialSavedValuesRoundTripOverTheShadersDefaults)
{
    ScopedObject<Shader> shader("Test/Defaults");
    ASSERT_TRUE(shader->CreateFromBlob(OneProgramBlobs(), {{"", 0}}, kGfxRendererOpenGLES3x));
    SerializedProperty glossy;
    glossy.m_Name = "_Glossiness";
    glossy.m_DefValue[0] = 0.5f;
    SerializedProperty tint;
    tint.m_Name = "_Tint";
    tint.m_Type = kSerializedPropColor;
    tint.m_DefValue[1] = 1.0f;
    // Replacing the property list is followed by another build, which carries the new defaults
    // into the shader.
    shader->GetParsedForm().m_PropInfo.m_Props = {glossy, tint};
    ASSERT_TRUE(shader->CreateFromParsedForm(kGfxRendererOpenGLES3x));

    ScopedMaterial source(shader.Get());
    source->SetColor("_Tint", ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    // Given with B first; the material read back lists the names in sorted order.
    source->SetShaderKeywords("MAT_SER_B MAT_SER_A");
    source->SetCustomRenderQueue(2500);
    source->SetOverrideTag("RenderType", "Opaque");
    // Scale and offset share one vector, _MainTex_ST = (2, 3, 0.5, 0.25), so y is checked as 3 and
    // z as 0.5.
    source->SetTextureScaleAndOffset("_MainTex", Vector2f(2, 3), Vector2f(0.5f, 0.25f));
    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToVector(*source, bytes));

    ScopedObject<Material> read;
    ASSERT_TRUE(ReadObjectFromVector(*read, bytes));
    CompletedReadObjectFromVector(*read);
    // The saved reference resolves to the same live shader, which therefore has to exist while the
    // material is read.
    EXPECT_EQ(read->GetShader(), shader.Get());
    EXPECT_EQ(read->GetShaderKeywords(), "MAT_SER_A MAT_SER_B");
    EXPECT_TRUE(read->IsKeywordEnabled("MAT_SER_A"));
    EXPECT_EQ(read->GetActualRenderQueue(), 2500);
    EXPECT_EQ(read->GetTag("RenderType", false), "Opaque");
    EXPECT_EQ(read->GetColor("_Tint").b, 0.3f);
    EXPECT_EQ(read->GetFloat("_Glossiness"), 0.5f); // the shader's default: never saved
    const Vector4f st = read->GetVector("_MainTex_ST");
    EXPECT_EQ(st.y, 3.0f);
    EXPECT_EQ(st.z, 0.5f);

    // A new shader resets the queue and the "RenderType" override.
    read->SetShader(nullptr);
    // Without a shader the queue falls to 2000, so the custom 2500 is gone, while the tint checked
    // below survives the change.
    EXPECT_EQ(read->GetActualRenderQueue(), 2000);
    EXPECT_EQ(read->GetTag("RenderType", false, "none"), "none");
    EXPECT_EQ(read->GetColor("_Tint").b, 0.3f);
}

// A name is matched without regard to case and a signed offset is added to its base, so
// "Overlay-1" is 4000 - 1 = 3999. An unknown name, a sign with no digits and trailing letters are
// each refused.
TEST(ShaderQueue, NamesWithOffsetsParseAndOthersFail)
{
    const struct
    {
        const char* text;
        bool ok;
        int queue;
    } cases[] = {{"Geometry", true, 2000},  {"geometry+10", true, 2010},     {"AlphaTest", true, 2450},
                 {"Overlay-1", true, 3999}, {"Transparent-100", true, 2900}, {"Background", true, 1000},
                 {"Opaque", false, 0},      {"Geometry+", false, 0},         {"Geometryx", false, 0}};
    for (const auto& c : cases)
    {
        int queue = 0;
        EXPECT_EQ(Tessark::ParseQueueAndOffset(c.text, queue), c.ok) << c.text;
        // The number is compared only on success; nothing is asked of it when parsing fails.
        if (c.ok)
        {
            EXPECT_EQ(queue, c.queue) << c.text;
        }
    }
}
