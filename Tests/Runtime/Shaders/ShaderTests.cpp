// Keywords, property names and sheets, the program blob, variant selection and materials, without a
// device.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Shaders/GpuPrograms/ShaderBlob.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/Runtime/BaseClasses/LogCapture.h"
#include "Tests/Runtime/Shaders/ShaderTestSupport.h"

namespace
{
// Parses names separated by spaces. Tests also pass names that are not built in, such as SEL_A,
// and rely on each getting a bit of its own.
ShaderKeywordSet Set(const std::string& names)
{
    ShaderKeywordSet set;
    keywords::StringToKeywordSet(names, set);
    return set;
}

// Builds one serialized GLES3 program. The source text serves as a marker, so a test can tell
// which entry it got back.
std::vector<uint8_t> Entry(const std::string& source)
{
    GpuProgramDesc desc;
    desc.source = source;
    desc.samplers.push_back({"_MainTex", 0});
    std::vector<uint8_t> out;
    WriteGlesProgramData(kShaderGpuProgramGLES3, desc, out);
    return out;
}

// Platform 0 is GLES20 with entries "a" and "b", platform 1 is GLES3Plus with "c" and "d". The
// tests below damage slot 1 because the GLES3x renderer reads that one. The checks are EXPECT
// because ASSERT cannot be used in a function that returns a value.
ShaderPlatformBlobs TwoEntryBlobs()
{
    ShaderPlatformBlobs blobs;
    EXPECT_TRUE(
        AddPlatformBlob(blobs, kShaderCompPlatformGLES20, BuildProgramBlock({Entry("a"), Entry("b")})));
    EXPECT_TRUE(
        AddPlatformBlob(blobs, kShaderCompPlatformGLES3Plus, BuildProgramBlock({Entry("c"), Entry("d")})));
    return blobs;
}
} // namespace

TEST(ShaderKeywords, BuiltinsComeFirstAndStringsRoundTripSorted)
{
    EXPECT_EQ(keywords::Create("SPOT"), 0);
    EXPECT_EQ(keywords::Create("DIRECTIONAL"), 1);
    EXPECT_EQ(keywords::Create("DIRECTIONAL_COOKIE"), 2);
    EXPECT_EQ(keywords::Create("POINT"), 3);
    EXPECT_EQ(keywords::Create("POINT_COOKIE"), 4);
    EXPECT_EQ(keywords::Create("FOG_LINEAR"), 15);
    EXPECT_EQ(keywords::Create("FOG_EXP2"), 17);
    EXPECT_EQ(keywords::Create("STEREO_INSTANCING_ON"), 27);
    EXPECT_EQ(keywords::GetKeywordName(3), "POINT");
    // An id beyond the 256 possible keywords has an empty name instead of reading past the table.
    EXPECT_EQ(keywords::GetKeywordName(300), "");
    EXPECT_TRUE(Set("").none());
    EXPECT_TRUE(Set("  ").none());
    // Order and extra spaces do not matter, since both strings set the same two bits.
    EXPECT_EQ(Set("SPOT POINT"), Set(" POINT  SPOT "));
    std::string text;
    keywords::KeywordSetToString(Set("SPOT POINT"), text);
    // The output is sorted by name, not by id: SPOT is 0 and POINT is 3, yet POINT comes first.
    EXPECT_EQ(text, "POINT SPOT");
    // `text` still holds the previous result, so this also shows that the string is replaced and
    // not appended to.
    keywords::KeywordSetToString(Set("SPOT POINT LIGHTMAP_ON"), text);
    EXPECT_EQ(text, "LIGHTMAP_ON POINT SPOT");
}

TEST(ShaderKeywords, KeywordPastTheLimitGetsNoBitInsteadOfAnotherKeywordsBit)
{
    // A table of its own: filling the process-wide one would starve the other tests of keywords.
    ShaderKeywordRegistry registry;
    EXPECT_EQ(registry.Create("SPOT"), 0);
    while (registry.GetCount() < kMaxShaderKeywords)
        registry.Create("FILL_" + std::to_string(registry.GetCount()));
    // Ids run from 0 to 255, so this is the last keyword that got a bit.
    const std::string last = registry.GetName(255);
    LogCapture log;
    EXPECT_EQ(registry.Create("ONE_TOO_MANY"), kInvalidShaderKeyword);
    EXPECT_NE(
        log.Text().find("Maximum number (256) of shader keywords exceeded, keyword ONE_TOO_MANY will be "
                        "ignored."),
        std::string::npos);
    // A full table still finds the names it already has; only new ones are refused.
    EXPECT_EQ(registry.Create(last), 255);
    EXPECT_EQ(registry.GetCount(), kMaxShaderKeywords);
}

TEST(FastPropertyName, BuiltinsKeepTheirEncodingNamesReadBackAndHashesAreCrc32)
{
    Tessark::FastPropertyName camera("_WorldSpaceCameraPos");
    // A built-in index is 0x40000000 plus its position, here 0x40000024. That bit tells built-in
    // names from those added at run time.
    EXPECT_EQ(uint32_t(camera.index), 0x40000000u + 36);
    EXPECT_TRUE(camera.IsBuiltin());
    EXPECT_STREQ(camera.GetName(), "_WorldSpaceCameraPos");
    Tessark::FastPropertyName a("_MyColor"), b("_MyColor"), none("<noninit>");
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a.IsBuiltin());
    EXPECT_STREQ(a.GetName(), "_MyColor");
    // This reserved name maps to index -1, and reads back from it.
    EXPECT_EQ(none.index, -1);
    EXPECT_STREQ(none.GetName(), "<noninit>");
    // 0xCBF43926 is the standard CRC-32 check value for "123456789". Keeping the low 28 bits gives
    // 0x0BF43926.
    EXPECT_EQ(Tessark::GenerateFastPropertyName28BitHash("123456789"), 0xCBF43926u & 0x0FFFFFFFu);
    Tessark::FastPropertyName byHash;
    // The hash alone leads back to the name because `a` has already registered it.
    ASSERT_TRUE(byHash.InitBy28BitHash(Tessark::GenerateFastPropertyName28BitHash("_MyColor")));
    EXPECT_EQ(byHash, a);
}

TEST(ShaderPropertySheet, RefusesArraysAndOffsetsThatWouldWrapTheirDescriptorBits)
{
    ShaderPropertySheet sheet;
    std::vector<Vector4f> values(1024, Vector4f(1, 2, 3, 4));
    // 1023 is the largest count ten bits can hold; 1024 would wrap to 0. The refused array must
    // not leave a property behind.
    EXPECT_FALSE(sheet.SetVectorArray(Tessark::FastPropertyName("_TooLong"), values.data(), 1024));
    EXPECT_EQ(sheet.GetPropertyCount(), 0u);
    ASSERT_TRUE(sheet.SetVectorArray(Tessark::FastPropertyName("_Long"), values.data(), 1023));
    uint32_t count = 0;
    ASSERT_NE(sheet.FindVector(Tessark::FastPropertyName("_Long"), &count), nullptr);
    EXPECT_EQ(count, 1023u);
    // Fill the buffer to its 20-bit offset limit (1 MiB): the next property is refused, not wrapped to 0.
    int added = 0;
    while (sheet.SetVectorArray(Tessark::FastPropertyName(("_Fill" + std::to_string(added)).c_str()),
                                values.data(), 1023))
        ++added;
    // Each array takes 1023 * 16 = 16368 bytes, so about 64 of them reach 1 MiB. 50 is a loose
    // lower bound showing that the loop did not stop early.
    EXPECT_GT(added, 50);
    EXPECT_FALSE(sheet.SetFloat(Tessark::FastPropertyName("_Late"), 5.0f));
    // The first array still holds its value, so the refused property was not written over the
    // start of the buffer.
    EXPECT_EQ(sheet.FindVector(Tessark::FastPropertyName("_Long"))->x, 1.0f);
    EXPECT_EQ(sheet.FindFloat(Tessark::FastPropertyName("_Late")), nullptr);
}

TEST(ShaderBlob, EntriesRoundTripThroughTheBlobOfTheDevicesPlatform)
{
    const ShaderPlatformBlobs blobs = TwoEntryBlobs();
    std::vector<uint8_t> block;
    std::string error;
    ASSERT_TRUE(ExtractPlatformBlob(blobs, GetShaderCompilerPlatform(kGfxRendererOpenGLES3x), block, error));
    const uint8_t* data = nullptr;
    size_t size = 0;
    // Index 1 is the second entry of the GLES3Plus block, hence the source "d" below.
    ASSERT_TRUE(GetBlobData(block, 1, &data, &size));
    ShaderGpuProgramType type;
    GpuProgramDesc desc;
    ASSERT_TRUE(ReadGlesProgramData(data, size, type, desc));
    EXPECT_EQ(desc.source, "d");
    ASSERT_EQ(desc.samplers.size(), 1u);
    EXPECT_EQ(desc.samplers[0].name, "_MainTex");
    // Two entries have the indices 0 and 1, so 2 is the first one refused.
    EXPECT_FALSE(GetBlobData(block, 2, &data, &size));
}

TEST(ShaderBlob, DamagedBlobsMakeTheShaderUnsupported)
{
    struct Case
    {
        const char* name;
        // The lambdas capture nothing, so they convert to this plain function pointer.
        void (*damage)(ShaderPlatformBlobs&);
        const char* message;
    };
    // Each case breaks one thing, and its message shows which check caught it. The huge offset is
    // chosen because adding a length of 16 or more to 0xFFFFFFF0 wraps around in 32 bits and would
    // look like a small, valid end.
    const Case cases[] = {
        {"empty lists",
         [](ShaderPlatformBlobs& b)
         {
             // All the lists are emptied together. Their lengths still agree, so the missing
             // platform is reported and not a length mismatch.
             b.platforms.clear();
             b.offsets.clear();
             b.compressedLengths.clear();
             b.decompressedLengths.clear();
         },
         "is not available in shader blob"},
        {"lengths differ", [](ShaderPlatformBlobs& b) { b.offsets.pop_back(); }, "differ in length"},
        {"slice outside", [](ShaderPlatformBlobs& b) { b.compressedLengths[1] += 1000; }, "outside the blob"},
        {"huge offset", [](ShaderPlatformBlobs& b) { b.offsets[1] = 0xFFFFFFF0u; }, "outside the blob"},
        {"wrong length", [](ShaderPlatformBlobs& b) { b.decompressedLengths[1] += 1; }, "stated length"},
        {"garbage", [](ShaderPlatformBlobs& b) { b.compressedBlob.assign(b.compressedBlob.size(), 0xFF); },
         "stated length"},
    };
    for (const Case& c : cases)
    {
        // A new copy for each case, since the damage is done in place.
        ShaderPlatformBlobs blobs = TwoEntryBlobs();
        c.damage(blobs);
        ScopedObject<Shader> shader("Damaged");
        LogCapture log;
        EXPECT_FALSE(shader->CreateFromBlob(blobs, {{"", 0}}, kGfxRendererOpenGLES3x)) << c.name;
        // A failed creation must also leave the shader marked as unsupported, not just return
        // false.
        EXPECT_FALSE(shader->IsSupported()) << c.name;
        const std::string text = log.Text();
        EXPECT_NE(text.find(c.message), std::string::npos) << c.name << ": " << text;
        EXPECT_NE(text.find("Setting to default shader."), std::string::npos) << c.name;
    }
    // A missing platform falls back on the first one's programs, with a warning.
    {
        ShaderPlatformBlobs blobs = TwoEntryBlobs();
        // Slot 1 no longer names GLES3Plus, which leaves GLES20 in slot 0 as the first platform.
        blobs.platforms[1] = 77;
        ScopedObject<Shader> fallback("Fallback");
        LogCapture log;
        EXPECT_TRUE(fallback->CreateFromBlob(blobs, {{"", 1}}, kGfxRendererOpenGLES3x));
        EXPECT_NE(log.Text().find("Desired shader compiler platform 9 is not available in shader blob"),
                  std::string::npos);
        // Blob index 1 within the fallback platform's entries "a" and "b" gives "b"; "d" would
        // mean that the renamed slot was used.
        EXPECT_EQ(fallback->GetProgram().GetMatchingSubProgram(ShaderKeywordSet(), nullptr)->desc.source,
                  "b");
    }
    // A blob index past the entry count, and an entry table pointing outside its block.
    ScopedObject<Shader> shader("Index");
    {
        LogCapture log;
        EXPECT_FALSE(shader->CreateFromBlob(TwoEntryBlobs(), {{"", 2}}, kGfxRendererOpenGLES3x));
        EXPECT_NE(log.Text().find("Shader blob index 2 lies outside the blob"), std::string::npos);
    }
    std::vector<uint8_t> block = BuildProgramBlock({Entry("x")});
    // Bytes 0 to 3 hold the entry count, and the first entry's offset follows. Raising its low
    // byte to 240 moves the entry beyond this short block.
    block[4] = 0xF0; // the entry's offset
    const uint8_t* data = nullptr;
    size_t size = 0;
    EXPECT_FALSE(GetBlobData(block, 0, &data, &size));
    // The four bytes are the whole block. Index 5 is below the claimed count, but there is no
    // table behind the count to read its offset from.
    std::vector<uint8_t> lying = {0xFF, 0xFF, 0xFF, 0x7F}; // claims 2^31 entries
    EXPECT_FALSE(GetBlobData(lying, 5, &data, &size));
    std::vector<uint8_t> entry = Entry("abc");
    // With the last byte gone the entry must be refused, not read past its end.
    entry.pop_back();
    ShaderGpuProgramType type;
    GpuProgramDesc desc;
    EXPECT_FALSE(ReadGlesProgramData(entry.data(), entry.size(), type, desc));
}

// A variant gains from requested keywords and loses from ones nobody asked for. Asking for SEL_B
// picks the empty variant: "SEL_A SEL_B" matches one keyword but brings an extra one, and that
// match does not make up for it.
TEST(ShaderProgram, VariantSelectionScoresKeywordSets)
{
    struct Case
    {
        std::vector<std::string> variants;
        std::string requested;
        int expected;
    };
    const Case cases[] = {
        {{"", "SEL_A", "SEL_A SEL_B"}, "SEL_A", 1},
        {{"", "SEL_A", "SEL_A SEL_B"}, "SEL_B", 0},
        {{"", "SEL_A", "SEL_A SEL_B"}, "SEL_A SEL_B", 2},
        {{"", "SEL_A", "SEL_A SEL_B"}, "", 0},
        {{"SEL_A", "SEL_B"}, "SEL_C", 0}, // ties: the first wins
        {{"SEL_A", "SEL_B"}, "SEL_B SEL_C", 1},
    };
    for (const Case& c : cases)
    {
        Tessark::Program program;
        for (const std::string& v : c.variants)
            program.AddSubProgram(Set(v), GpuProgramDesc());
        EXPECT_EQ(program.GetMatchingSubProgramIndex(Set(c.requested), nullptr), c.expected) << c.requested;
        // Asked a second time, the same request must give the same index as the first.
        EXPECT_EQ(program.GetMatchingSubProgramIndex(Set(c.requested), nullptr), c.expected) << "cached";
    }
}

TEST(Material, CopiesShareDataUntilOneChanges)
{
    // Declared first and so destroyed last, after the materials that draw with it.
    ScopedObject<Shader> shader("Plain");
    shader->GetDefaultProperties().SetVector(Tessark::FastPropertyName("_Color"), Vector4f(1, 1, 1, 1));
    ScopedMaterial a(shader.Get());
    // The material has set nothing itself; the value comes from the shader's defaults.
    EXPECT_EQ(a->GetColor("_Color").r, 1.0f);
    ScopedMaterial b(nullptr);
    b->CopyPropertiesFromMaterial(*a);
    EXPECT_TRUE(a->SharesDataWith(*b));
    // Writing to `b` gives it data of its own first, so `a` keeps its old colour.
    b->SetColor("_Color", ColorRGBAf(0, 1, 0, 1));
    EXPECT_FALSE(a->SharesDataWith(*b));
    EXPECT_EQ(a->GetColor("_Color").g, 1.0f);
    EXPECT_EQ(a->GetColor("_Color").r, 1.0f);
    EXPECT_EQ(b->GetColor("_Color").r, 0.0f);
    ScopedMaterial c(nullptr);
    c->CopyPropertiesFromMaterial(*a);
    // Keywords are part of the shared data too, so enabling one must separate `c` from `a`.
    c->EnableKeyword("MAT_KEY");
    EXPECT_TRUE(c->IsKeywordEnabled("MAT_KEY"));
    EXPECT_FALSE(a->IsKeywordEnabled("MAT_KEY"));
    // Replaces the whole keyword set, so MAT_KEY is gone as well. The double space is ignored, and
    // the names read back sorted.
    c->SetShaderKeywords("SPOT  POINT");
    EXPECT_EQ(c->GetShaderKeywords(), "POINT SPOT");
    Matrix4x4f m = Matrix4x4f::identity;
    m.SetTranslate(Vector3f(1, 2, 3));
    c->SetMatrix("_Custom", m);
    EXPECT_EQ(c->GetMatrix("_Custom").GetPosition().y, 2.0f);
    EXPECT_EQ(a->GetMatrix("_Custom").GetPosition().y, 0.0f); // not shared once changed
}
