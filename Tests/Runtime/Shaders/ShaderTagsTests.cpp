// Shader tags: the interned id table with its built-in ids, and the flags the active sub-shader's
// tags set on a shader; the screen clear shader found by its name.
#include <gtest/gtest.h>

#include "Runtime/Shaders/CommonPropertyNames.h"
#include "Runtime/Shaders/GpuPrograms/ShaderBlob.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tests/Runtime/Shaders/ShaderTestSupport.h"

TEST(ShaderTags, BuiltinIdsComeFirstAndLookupsIgnoreCase)
{
    using namespace Tessark;
    // Built-in names are matched without regard to case: the upper-case and lower-case spellings
    // below give the same fixed ids as the mixed-case ones.
    EXPECT_EQ(GetShaderTagID("LightMode"), kShaderTagLightMode);
    EXPECT_EQ(GetShaderTagID("vertexlmrgbm"), kShaderTagVertexLMRGBM);
    EXPECT_EQ(GetShaderTagID("TRUE"), kShaderTagTrue);
    EXPECT_EQ(GetShaderTagID("PassFlags"), kShaderTagPassFlags);
    // The name reads back in the table's own upper-case spelling, not in the form a caller may
    // have used.
    EXPECT_EQ(GetShaderTagName(kShaderTagIgnoreProjector), "IGNOREPROJECTOR");
    // An empty name is not interned. It gives -1, and -1 reads back as an empty string.
    EXPECT_EQ(GetShaderTagID(""), -1);
    EXPECT_EQ(GetShaderTagName(-1), "");
    // Finding never adds; a new name gets an id after the built-ins once, whatever its case later.
    EXPECT_EQ(FindShaderTagID("TagsTestNeverAdded"), -1);
    // The second search would find the name if the first had added it.
    EXPECT_EQ(FindShaderTagID("TagsTestNeverAdded"), -1);
    const int id = GetShaderTagID("TagsTestRenderType");
    EXPECT_GE(id, kBuiltinShaderTagCount);
    // The spelling interned first stays the stored name. Later lookups in another case return the
    // same id and leave that name unchanged.
    EXPECT_EQ(GetShaderTagID("TAGSTESTRENDERTYPE"), id);
    EXPECT_EQ(FindShaderTagID("tagstestrendertype"), id);
    EXPECT_EQ(GetShaderTagName(id), "TagsTestRenderType");
}

TEST(ShaderTags, ActiveSubShaderTagsSetIgnoreProjectorAndDisableBatching)
{
    GpuProgramDesc desc;
    desc.source = "program";
    std::vector<uint8_t> entry;
    // One entry is enough, since the single program index 0 below refers to it.
    WriteGlesProgramData(kShaderGpuProgramGLES3, desc, entry);
    ShaderPlatformBlobs blobs;
    ASSERT_TRUE(AddPlatformBlob(blobs, kShaderCompPlatformGLES3Plus, BuildProgramBlock({entry})));
    const struct
    {
        const char* ignoreProjector;
        const char* disableBatching;
        bool ignore;
        // Expected batching value: 0 for an absent or unknown tag, 1 for true, 2 for LODFADING.
        int batching;
    } cases[] = {{nullptr, nullptr, false, 0},
                 {"True", "true", true, 1},
                 {"false", "LODFADING", false, 2},
                 {"yes", "maybe", false, 0}};
    for (const auto& c : cases)
    {
        // Each case gets a new shader, so tags set by one case cannot reach the next.
        ScopedObject<Shader> shader("Test/Tags");
        ASSERT_TRUE(shader->CreateFromBlob(blobs, {{"", 0}}, kGfxRendererOpenGLES3x));
        // A reference into the shader's own form, so the edits below change what the next creation
        // reads.
        SerializedTagMap& tags = shader->GetParsedForm().m_SubShaders[0].m_Tags;
        // Null leaves the tag out altogether, which is a different case from a tag with an unknown
        // value such as "yes".
        if (c.ignoreProjector)
            tags.tags["IgnoreProjector"] = c.ignoreProjector;
        if (c.disableBatching)
            tags.tags["DisableBatching"] = c.disableBatching;
        // The tags were added after the first creation, so the shader is built again from its
        // edited form before the flags are read.
        ASSERT_TRUE(shader->CreateFromParsedForm(kGfxRendererOpenGLES3x));
        EXPECT_EQ(shader->GetIgnoreProjector(), c.ignore) << (c.ignoreProjector ? c.ignoreProjector : "none");
        EXPECT_EQ(shader->GetDisableBatching(), c.batching)
            << (c.disableBatching ? c.disableBatching : "none");
    }
}

TEST(ShaderTags, ScreenClearShaderIsTheLoadedBuiltinOneUntilDestroyed)
{
    EXPECT_EQ(Shader::GetScreenClearShader(), nullptr);
    {
        ScopedObject<Shader> other("Test/NotTheClear");
        EXPECT_EQ(Shader::GetScreenClearShader(), nullptr);
        ScopedObject<Shader> clear(Shader::kScreenClearShaderName);
        EXPECT_EQ(Shader::GetScreenClearShader(), &*clear);
    }
    // Both shaders died with the inner scope, so the lookup must not keep returning the destroyed
    // one.
    EXPECT_EQ(Shader::GetScreenClearShader(), nullptr);
    ScopedObject<Shader> chosen("Test/Chosen");
    // A shader set explicitly is returned although its name is not the built-in one.
    Shader::SetScreenClearShader(&*chosen);
    EXPECT_EQ(Shader::GetScreenClearShader(), &*chosen);
    // Cleared before `chosen` is destroyed at the end of the test, or the setting would point at a
    // dead object.
    Shader::SetScreenClearShader(nullptr);
}

TEST(CommonPropertyNames, AreTheNamesTheyStandFor)
{
    const Tessark::CommonPropertyNames& names = Tessark::GetCommonPropertyNames();
    EXPECT_STREQ(names.mainTex.GetName(), "_MainTex");
    EXPECT_STREQ(names.lastCameraDepthNormalsTexture.GetName(), "_LastCameraDepthNormalsTexture");
    EXPECT_EQ(names.color, Tessark::FastPropertyName("_Color"));
    EXPECT_FALSE(names.mainTex == names.mainTexST);
    // The same address both times: the names are one shared instance, not built per call.
    EXPECT_EQ(&names, &Tessark::GetCommonPropertyNames());
}
