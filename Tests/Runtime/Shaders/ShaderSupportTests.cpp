// Which sub-shaders survive the device check, fallbacks, LOD selection and variant collections, on
// the null device (its programs always compile; a pass without a fragment program never does).
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Serialize/ObjectBytes.h"
#include "Runtime/Shaders/GpuPrograms/ShaderBlob.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Tests/Runtime/BaseClasses/LogCapture.h"
#include "Tests/Runtime/Shaders/ShaderTestSupport.h"

namespace
{
// A short recipe for one pass, which SubShader() turns into a serialized pass. Clearing works
// leaves the fragment program out, and that is how the tests make a pass fail.
struct PassDesc
{
    const char* lightMode; // null: no tag
    bool works;
};

// One placeholder entry serves the vertex and fragment sub-programs of all passes built here.
ShaderPlatformBlobs Blobs()
{
    GpuProgramDesc desc;
    desc.source = "program";
    std::vector<uint8_t> entry;
    WriteGlesProgramData(kShaderGpuProgramGLES3, desc, entry);
    ShaderPlatformBlobs blobs;
    EXPECT_TRUE(AddPlatformBlob(blobs, kShaderCompPlatformGLES3Plus, BuildProgramBlock({entry})));
    return blobs;
}

SerializedSubShader SubShader(const std::vector<PassDesc>& passes, int lod = 0)
{
    SerializedSubShader sub;
    sub.m_LOD = lod;
    for (const PassDesc& p : passes)
    {
        SerializedPass pass;
        pass.m_Name = p.lightMode ? p.lightMode : "UNNAMED";
        if (p.lightMode)
            pass.m_Tags.tags["LightMode"] = p.lightMode;
        // The vertex sub-program is present in either case, so a failing pass differs from a
        // working one only in its fragment program.
        pass.progVertex.m_SubPrograms.resize(1);
        if (p.works)
            pass.progFragment.m_SubPrograms.resize(1);
        sub.m_Passes.push_back(pass);
    }
    return sub;
}

// Fills the blobs and the parsed form directly, then builds the passes, so the form must be
// complete before the last call. The result of the build is not returned; callers judge the shader
// by IsSupported() and its sub-shader count.
void Build(Shader& shader, std::vector<SerializedSubShader> subs, const std::string& fallback = "")
{
    shader.GetBlobs() = Blobs();
    shader.GetParsedForm().m_SubShaders = std::move(subs);
    shader.GetParsedForm().m_FallbackName = fallback;
    shader.CreateFromParsedForm(kGfxRendererOpenGLES3x);
}

// Lists the types of the passes a sub-shader holds now, in order, so passes dropped by the device
// check are missing from it.
std::vector<int> PassTypes(Shader& shader, int subShader)
{
    std::vector<int> types;
    for (const Tessark::Pass& pass : shader.GetSubShader(subShader).passes)
        types.push_back(pass.type);
    return types;
}
} // namespace

// Covers how far one failing pass reaches. A bad prepass pass takes its partner along, a bad meta
// pass goes alone, and a bad untagged or vertex-lit pass removes the whole sub-shader, as does
// having no pass left.
TEST(ShaderSupport, FailingPassesTakeTheirKindWithThemOrTheWholeSubShader)
{
    struct Case
    {
        const char* name;
        std::vector<PassDesc> passes;
        bool supported;
        // Read only when supported is true; otherwise the first sub-shader is gone and there is
        // nothing to compare.
        std::vector<int> kept;
        const char* message;
    };
    // In the first row PrepassBase fails, so the sound PrepassFinal goes with it and only
    // ForwardBase is kept. In the last row an unknown light mode is merely reported and the pass
    // becomes an always pass.
    const Case cases[] = {
        {"bad prepass base",
         {{"ForwardBase", true}, {"PrepassBase", false}, {"PrepassFinal", true}},
         true,
         {kPassForwardBase},
         "Pass 'PrepassBase' has no fragment shader"},
        {"bad prepass final",
         {{"ForwardBase", true}, {"PrepassBase", true}, {"PrepassFinal", false}},
         true,
         {kPassForwardBase},
         "Pass 'PrepassFinal' has no fragment shader"},
        {"only meta, one bad", {{"Meta", true}, {"Meta", false}}, false, {}, "All passes removed"},
        {"caster and bad meta", {{"ShadowCaster", true}, {"Meta", false}}, true, {kPassShadowCaster}, ""},
        {"bad untagged pass", {{"ForwardBase", true}, {nullptr, false}}, false, {}, "has no fragment shader"},
        {"bad vertex-lit pass",
         {{"ForwardBase", true}, {"Vertex", false}},
         false,
         {},
         "has no fragment shader"},
        {"unknown light mode", {{"Sideways", true}}, true, {kPassAlways}, "Invalid lightMode: Sideways"},
    };
    NullGfxDevice device;
    for (const Case& c : cases)
    {
        ScopedObject<Shader> shader("Test/Support");
        // A new capture for each case, so a message from an earlier row cannot satisfy a later
        // one.
        LogCapture log;
        // A second, sound sub-shader keeps the shader supported when the first is set aside.
        Build(*shader, {SubShader(c.passes), SubShader({{"ForwardBase", true}})});
        // Passes are removed here, not in Build(): building leaves the shader waiting for this
        // check against a device.
        Shader::HandleShadersWithErrors(device);
        const std::string text = log.Text();
        EXPECT_NE(text.find(c.message), std::string::npos) << c.name << ": " << text;
        ASSERT_TRUE(shader->IsSupported()) << c.name;
        if (c.supported)
        {
            ASSERT_EQ(shader->GetSubShaderCount(), 2) << c.name;
            EXPECT_EQ(PassTypes(*shader, 0), c.kept) << c.name;
        }
        else
        {
            // One sub-shader left means the first was removed and the sound second one moved to
            // index 0.
            ASSERT_EQ(shader->GetSubShaderCount(), 1) << c.name;
            EXPECT_EQ(PassTypes(*shader, 0), std::vector<int>{kPassForwardBase}) << c.name;
        }
        // The programs belong to the device, so they are given back while both it and the shader
        // exist.
        shader->ReleaseGpuPrograms(device);
    }

    // With no sound sub-shader to fall back on, losing the only pass makes the whole shader
    // unsupported.
    ScopedObject<Shader> hopeless("Test/Hopeless");
    LogCapture log;
    Build(*hopeless, {SubShader({{nullptr, false}})});
    // Building put the shader on the waiting list, and the check empties it.
    EXPECT_TRUE(Shader::HasShadersToCheck());
    Shader::HandleShadersWithErrors(device);
    EXPECT_FALSE(Shader::HasShadersToCheck());
    EXPECT_FALSE(hopeless->IsSupported());
    EXPECT_NE(log.Text().find("Unsupported: 'Test/Hopeless' - Setting to default shader."),
              std::string::npos);
}

TEST(ShaderSupport, FallbacksAppendTheirSubShadersAndRingsStop)
{
    ScopedObject<Shader> base("Test/Base");
    // Built first, because the other shaders find it by name while they are being built.
    Build(*base, {SubShader({{"ShadowCaster", true}})});
    ScopedObject<Shader> shader("Test/WithFallback");
    Build(*shader, {SubShader({{"ForwardBase", true}})}, "Test/Base");
    // One of its own plus one from the fallback. Its own come first, so index 1 holds the shadow
    // caster.
    ASSERT_EQ(shader->GetSubShaderCount(), 2);
    EXPECT_EQ(PassTypes(*shader, 1), std::vector<int>{kPassShadowCaster});

    // A shader with no sub-shader of its own draws with its fallback's.
    ScopedObject<Shader> empty("Test/Empty");
    Build(*empty, {}, "Test/Base");
    EXPECT_TRUE(empty->IsSupported());
    EXPECT_EQ(empty->GetSubShaderCount(), 1);

    LogCapture log;
    ScopedObject<Shader> missing("Test/Missing");
    Build(*missing, {SubShader({{"ForwardBase", true}})}, "Test/Nowhere");
    // A missing fallback costs only a log message; the shader keeps its own sub-shader.
    EXPECT_EQ(missing->GetSubShaderCount(), 1);
    EXPECT_NE(log.Text().find("Shader 'Test/Missing': fallback shader 'Test/Nowhere' not found"),
              std::string::npos);

    // Two shaders falling back on each other: a bounded number of copies, no endless loop.
    ScopedObject<Shader> a("Test/RingA");
    ScopedObject<Shader> b("Test/RingB");
    // RingA exists at this point but has no sub-shaders yet, so the ring is complete only when it
    // is built next.
    Build(*b, {SubShader({{"ForwardBase", true}})}, "Test/RingA");
    Build(*a, {SubShader({{"ForwardBase", true}})}, "Test/RingB");
    // At least its own and one copied from RingB; the upper bound shows that the copying stopped.
    EXPECT_GE(a->GetSubShaderCount(), 2);
    EXPECT_LE(a->GetSubShaderCount(), 10);
}

TEST(ShaderSupport, LodLimitsAndRenderingPathsChooseSubShaders)
{
    ScopedObject<Shader> shader("Test/Lod");
    // Ordered from the highest LOD to the lowest, since the first sub-shader within the limit is
    // the one chosen.
    Build(*shader, {SubShader({{"ForwardBase", true}}, 600), SubShader({{"Vertex", true}}, 300),
                    SubShader({{"PrepassBase", true}}, 100)});
    EXPECT_EQ(shader->GetActiveSubShaderIndex(), 0);
    // Group 2 is served by the ForwardBase sub-shader and group 0 by the Vertex one.
    EXPECT_EQ(shader->GetSubShaderForGroup(2), 0);
    EXPECT_EQ(shader->GetSubShaderForGroup(0), 1);
    // Group 3 comes after the sub-shaders chosen for groups 0 and 2: left to them.
    EXPECT_EQ(shader->GetSubShaderForGroup(3), -1);
    // 600 is over the limit of 400 and 300 is within it, so index 1 becomes active. Group 2 then
    // has no candidate, as its only one was the 600.
    shader->SetMaximumShaderLOD(400);
    EXPECT_EQ(shader->GetActiveSubShaderIndex(), 1);
    EXPECT_EQ(shader->GetSubShaderForGroup(2), -1);
    // A value of -1 lifts the shader's own limit, leaving the global one to decide: of 600, 300
    // and 100 only the last fits under 150.
    shader->SetMaximumShaderLOD(-1);
    Shader::SetGlobalMaximumShaderLOD(150);
    EXPECT_EQ(shader->GetActiveSubShaderIndex(), 2);
    // The global limit is shared by all shaders, so it is lifted again for the tests that follow.
    Shader::SetGlobalMaximumShaderLOD(INT_MAX);
    EXPECT_EQ(shader->GetActiveSubShaderIndex(), 0);

    ScopedObject<Shader> tagged("Test/Tags");
    std::vector<SerializedSubShader> subs = {SubShader({{"ForwardBase", true}}),
                                             SubShader({{"ForwardBase", true}, {"ShadowCaster", true}})};
    subs[1].m_Tags.tags["RenderType"] = "Transparent";
    Build(*tagged, subs);
    int pass = -1;
    EXPECT_FALSE(tagged->GetShadowCasterPassToUse(0, pass));
    ASSERT_TRUE(tagged->GetShadowCasterPassToUse(1, pass));
    // The index counts within the sub-shader, where the caster follows ForwardBase.
    EXPECT_EQ(pass, 1);
    // Tag names and values are both compared without regard to case.
    EXPECT_EQ(tagged->GetSubShaderWithTagValue("rendertype", "TRANSPARENT"), 1);
    EXPECT_EQ(tagged->GetSubShaderWithTagValue("RenderType", "Opaque"), -1);
}

// Checks that a variant is identified by shader, pass type and keyword set, that a saved
// collection keeps its variants, and that warming up the copy creates programs without any draw.
TEST(ShaderVariantCollection, VariantsAreSetsPerPassTypeAndWarmupCompilesThem)
{
    ScopedObject<Shader> shader("Test/Variants");
    Build(*shader, {SubShader({{"ForwardBase", true}, {"ShadowCaster", true}})});
    ScopedObject<ShaderVariantCollection> collection("Warm");
    EXPECT_TRUE(collection->AddVariant(shader.Get(), kPassForwardBase, "SPOT POINT"));
    // Refused as a duplicate: neither the order of the keywords nor the leading space makes a
    // different set.
    EXPECT_FALSE(collection->AddVariant(shader.Get(), kPassForwardBase, " POINT SPOT"));
    EXPECT_TRUE(collection->AddVariant(shader.Get(), kPassShadowCaster, ""));
    // A pass type out of range and a null shader are both turned away and leave the count at 2.
    EXPECT_FALSE(collection->AddVariant(shader.Get(), 13, ""));
    EXPECT_FALSE(collection->AddVariant(nullptr, 0, ""));
    EXPECT_TRUE(collection->ContainsVariant(shader.Get(), kPassForwardBase, "POINT SPOT"));
    EXPECT_FALSE(collection->ContainsVariant(shader.Get(), kPassForwardAdd, "POINT SPOT"));
    EXPECT_FALSE(collection->ContainsVariant(shader.Get(), 40, ""));
    EXPECT_EQ(collection->GetVariantCount(), 2);

    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToVector(*collection, bytes));
    ScopedObject<ShaderVariantCollection> read;
    ASSERT_TRUE(ReadObjectFromVector(*read, bytes));
    EXPECT_TRUE(read->ContainsVariant(shader.Get(), kPassShadowCaster, ""));

    NullGfxDevice device;
    // One for each variant, the forward one and the caster.
    EXPECT_EQ(read->WarmupShaders(device), 2);
    EXPECT_TRUE(read->IsWarmedUp());
    // Pass 1 is the shadow caster; its program exists now although nothing was drawn with it.
    EXPECT_NE(shader->GetPass(1)->program.GetMatchingSubProgram(ShaderKeywordSet(), nullptr)->gpuProgram,
              nullptr);
    EXPECT_TRUE(read->RemoveVariant(shader.Get(), kPassShadowCaster, ""));
    // Removing a variant that is no longer there reports false and leaves the count alone.
    EXPECT_FALSE(read->RemoveVariant(shader.Get(), kPassShadowCaster, ""));
    EXPECT_EQ(read->GetVariantCount(), 1);
    shader->ReleaseGpuPrograms(device);
}

TEST(ShaderSupport, PassOfAnUnknownKindIsNeverSupported)
{
    // A damaged file's pass kind (70) must not become an enumeration value it is not.
    ScopedObject<Shader> shader("Test/UnknownKind");
    std::vector<SerializedSubShader> subs = {SubShader({{"ForwardBase", true}, {"ShadowCaster", true}})};
    // Overrides the kind of the ShadowCaster pass only, so the ForwardBase pass can show that its
    // neighbour is unaffected.
    subs[0].m_Passes[1].m_Type = 70;
    Build(*shader, subs);
    // The unknown number is already replaced when the pass is built, before any device check. That
    // check then drops this pass alone.
    EXPECT_EQ(shader->GetSubShader(0).passes[1].kind, kSerializedPassUse);
    NullGfxDevice device;
    Shader::HandleShadersWithErrors(device);
    ASSERT_TRUE(shader->IsSupported());
    EXPECT_EQ(PassTypes(*shader, 0), std::vector<int>{kPassForwardBase});
    shader->ReleaseGpuPrograms(device);

    // The same pass through its bytes (the shader fuzz target keeps them as a seed).
    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToVector(*shader, bytes));
    ScopedObject<Shader> read;
    ASSERT_TRUE(ReadObjectFromVector(*read, bytes));
    ASSERT_TRUE(read->CreateFromParsedForm(kGfxRendererOpenGLES3x));
    // No device check has run on this copy, so the pass is still at index 1 and its kind can be
    // examined.
    EXPECT_EQ(read->GetSubShader(0).passes[1].kind, kSerializedPassUse);
}
