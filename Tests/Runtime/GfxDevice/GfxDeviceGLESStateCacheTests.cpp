// The redundant-state filter, counted through the wrapped entry-point table; the real GL state is read
// with direct GL queries, independent of the table.
#include <GLES2/gl2.h>

#include "Tests/Runtime/GfxDevice/GfxGLESTestSupport.h"

namespace
{
class GLESStateCache : public GLESDeviceTest
{
};

GLint GetInteger(GLenum name)
{
    GLint v = 0;
    ::glGetIntegerv(name, &v);
    return v;
}
} // namespace

TEST_F(GLESStateCache, TextureBoundTwiceIssuesOneCallUntilInvalidated)
{
    ApiGLES& api = Dev().GetApi();
    GLuint textures[2];
    api.glGenTextures(2, textures);
    glcount::Reset();
    api.BindTexture(3, textures[0], kTexDim2D);
    api.BindTexture(3, textures[0], kTexDim2D);
    EXPECT_EQ(GL_CALLS(glBindTexture), 1);
    EXPECT_EQ(GL_CALLS(glActiveTexture), 1);
    api.BindTexture(3, textures[1], kTexDim2D);
    EXPECT_EQ(GL_CALLS(glBindTexture), 2);
    api.Invalidate();
    // The counters are reset after the invalidation and not before it, because Invalidate issues
    // GL calls itself and those would be counted too.
    glcount::Reset();
    api.BindTexture(3, textures[1], kTexDim2D);
    EXPECT_EQ(GL_CALLS(glBindTexture), 1) << "after invalidation the next bind must reach GL";
    api.glDeleteTextures(2, textures);
}

TEST_F(GLESStateCache, InvalidationRecordsWhatItIssuedLast)
{
    // The known state disables the depth test and later enables it with "always": the cache must say
    // enabled, as GL does.
    ApiGLES& api = Dev().GetApi();
    api.Invalidate();
    EXPECT_TRUE(api.IsEnabled(gl::kDepthTest));
    EXPECT_TRUE(::glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(GetInteger(GL_DEPTH_FUNC), GL_ALWAYS);
    glcount::Reset();
    // Had the cache kept the earlier disable, this call would reach GL for nothing, and a Disable
    // in its place would be dropped with the depth test still on.
    api.Enable(gl::kDepthTest);
    EXPECT_EQ(GL_CALLS(glEnable), 0);
    api.Disable(gl::kDepthTest);
    EXPECT_EQ(GL_CALLS(glDisable), 1);
    EXPECT_FALSE(::glIsEnabled(GL_DEPTH_TEST));
    // A depth state that asks for what invalidation left (always, no writes) issues nothing.
    GfxDepthState same;
    same.depthWrite = 0;
    same.depthFunc = kFuncAlways;
    // The Disable above moved the state away from what invalidation leaves, so it is put back
    // before the count starts.
    api.Invalidate();
    glcount::Reset();
    Dev().SetDepthState(Dev().CreateDepthState(same));
    EXPECT_EQ(GL_CALLS(glDepthFunc) + GL_CALLS(glDepthMask), 0);
    GfxDepthState less;
    less.depthWrite = 0;
    less.depthFunc = kFuncLess;
    Dev().SetDepthState(Dev().CreateDepthState(less));
    EXPECT_EQ(GL_CALLS(glDepthFunc), 1);
    EXPECT_EQ(GL_CALLS(glDepthMask), 0);
    EXPECT_EQ(GetInteger(GL_DEPTH_FUNC), GL_LESS);
}

TEST_F(GLESStateCache, StateObjectsIssueOnlyWhatChanges)
{
    GfxStencilState st;
    st.stencilEnable = 1;
    const DeviceStencilState* stencil = Dev().CreateStencilState(st);
    EXPECT_EQ(stencil, Dev().CreateStencilState(st)) << "equal descriptions share one object";
    glcount::Reset();
    Dev().SetStencilState(stencil, 1);
    const int first = GL_CALLS(glStencilFuncSeparate);
    EXPECT_EQ(first, 2);
    Dev().SetStencilState(stencil, 1);
    EXPECT_EQ(GL_CALLS(glStencilFuncSeparate), 2);
    // A different reference issues the whole stencil set-up again.
    Dev().SetStencilState(stencil, 2);
    // The counter runs on from the first set: 2 calls, one for each face, then none for the
    // repeat, then 2 more for the new reference. glStencilMask covers both faces in one call, so
    // two set-ups count 2 there where the per-face calls count 4.
    EXPECT_EQ(GL_CALLS(glStencilFuncSeparate), 4);
    EXPECT_EQ(GL_CALLS(glStencilOpSeparate), 4);
    EXPECT_EQ(GL_CALLS(glStencilMask), 2);
    EXPECT_EQ(GetInteger(GL_STENCIL_REF), 2);

    GfxBlendState alpha;
    alpha.renderTarget[0].srcBlend = kBlendSrcAlpha;
    alpha.renderTarget[0].dstBlend = kBlendOneMinusSrcAlpha;
    const DeviceBlendState* blend = Dev().CreateBlendState(alpha);
    EXPECT_EQ(blend, Dev().CreateBlendState(alpha));
    glcount::Reset();
    Dev().SetBlendState(blend);
    Dev().SetBlendState(blend);
    EXPECT_EQ(GL_CALLS(glBlendFuncSeparate), 1);
    // Blending was off before, so the first set has to switch it on; the second finds the same
    // object current and issues nothing.
    EXPECT_EQ(GL_CALLS(glEnable), 1);
    EXPECT_TRUE(::glIsEnabled(GL_BLEND));
}

TEST_F(GLESStateCache, GlobalDepthBiasAddsToTheRasterState)
{
    GfxRasterState r;
    r.depthBias = 2;
    r.slopeScaledDepthBias = 0.5f;
    // The global bias is added to each field: 2 + 1 = 3 for the constant part and 0.5 + 1 = 1.5
    // for the slope part. These sums, not the values in r, must be in GL after SetRasterState.
    Dev().SetGlobalDepthBias(1.0f, 1.0f);
    glcount::Reset();
    Dev().SetRasterState(Dev().CreateRasterState(r));
    GfxRasterState expected;
    expected.depthBias = 3;
    expected.slopeScaledDepthBias = 1.5f;
    const DeviceRasterState* combined = Dev().CreateRasterState(expected);
    EXPECT_EQ(combined->sourceState.depthBias, 3);
    EXPECT_EQ(GL_CALLS(glPolygonOffset), 1);
    GLfloat units = 0, factor = 0;
    ::glGetFloatv(GL_POLYGON_OFFSET_UNITS, &units);
    ::glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &factor);
    // The constant bias ends up as the units and the slope bias as the factor of glPolygonOffset,
    // whose arguments come the other way round from the two fields here: factor first, then units.
    EXPECT_FLOAT_EQ(units, 3.0f);
    EXPECT_FLOAT_EQ(factor, 1.5f);
    EXPECT_TRUE(::glIsEnabled(GL_POLYGON_OFFSET_FILL));
    // The uncombined description is passed again, and the global bias has to be added to it
    // afresh, giving 3 and 1.5 once more. Added on top of the combined state it would give 4 and
    // 2.5 and a second call.
    Dev().SetRasterState(Dev().CreateRasterState(r));
    EXPECT_EQ(GL_CALLS(glPolygonOffset), 1) << "the same combined state again";
}

TEST_F(GLESStateCache, UniformSetTwiceIssuesOneCall)
{
    const char* source = R"(
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform vec4 _Offset;
void main() { gl_Position = _glesVertex + _Offset; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform vec4 _Color;
void main() { gl_FragColor = _Color; }
#endif
)";
    GpuProgramDesc desc;
    desc.source = source;
    GpuProgramParameters params;
    GpuProgram* program = Dev().CreateGpuProgram(desc, params);
    ASSERT_NE(program, nullptr);
    const GpuProgramValueParam* color = params.FindValue("_Color");
    const GpuProgramValueParam* offset = params.FindValue("_Offset");
    ASSERT_TRUE(color && offset);
    // One block of m_ValuesSize bytes holds the values of the uniforms, each at its parameter's
    // bufferOffset. _Offset is not written by the test, so it stays at zero throughout.
    std::vector<uint8_t> values(params.m_ValuesSize, 0);
    const float red[4] = {1, 0, 0, 1};
    std::memcpy(values.data() + color->bufferOffset, red, sizeof(red));
    // Program 0 is bound first so that SetShaders has to switch programs; if the creation had left
    // the new program bound, the expected glUseProgram could be filtered out.
    Dev().GetApi().BindProgram(0);
    glcount::Reset();
    Dev().SetShaders(program, &params, values.data());
    EXPECT_EQ(GL_CALLS(glUseProgram), 1);
    // _Offset is sent although its zeros equal the value GL gives a uniform at link time: the
    // filter takes nothing as known before the first upload.
    EXPECT_EQ(GL_CALLS(glUniform4fv), 2);
    Dev().SetShaders(program, &params, values.data());
    EXPECT_EQ(GL_CALLS(glUseProgram), 1);
    EXPECT_EQ(GL_CALLS(glUniform4fv), 2);
    const float green[4] = {0, 1, 0, 1};
    std::memcpy(values.data() + color->bufferOffset, green, sizeof(green));
    Dev().SetShaders(program, &params, values.data());
    // Only _Color differs from what was last sent, so the count goes from 2 to 3; the filter works
    // per uniform and not on the whole block.
    EXPECT_EQ(GL_CALLS(glUniform4fv), 3);
    Dev().DestroyGpuProgram(program);
}

TEST_F(GLESStateCache, ExtensionQueriesAreWholeWordsAndOffWithNoExtensions)
{
    // Checks of the list itself, whatever the driver reports.
    const char* list = "GL_OES_texture_npot_extra GL_EXT_a GL_OES_texture_npot GL_EXT_blend_minmax";
    EXPECT_TRUE(gles::FindWholeWord(list, "GL_OES_texture_npot")) << "a prefix hit must not end the search";
    EXPECT_TRUE(gles::FindWholeWord(list, "GL_EXT_blend_minmax"));
    // The misses with text in them do occur in the list, but with more of a name next to them:
    // GL_EXT_blend runs on into _minmax. A hit needs a space or an end of the list on both sides.
    EXPECT_FALSE(gles::FindWholeWord(list, "GL_EXT_blend"));
    EXPECT_FALSE(gles::FindWholeWord(list, "OES_texture_npot")) << "the match must start at a word";
    EXPECT_FALSE(gles::FindWholeWord(list, "GL_EXT"));
    EXPECT_FALSE(gles::FindWholeWord("", "GL_EXT_a"));
    EXPECT_FALSE(gles::FindWholeWord(list, ""));

    ApiGLES& api = Dev().GetApi();
    const std::string all = api.GetExtensionString();
    ASSERT_FALSE(all.empty());
    const std::string firstName = all.substr(0, all.find(' '));
    EXPECT_TRUE(api.QueryExtension(firstName.c_str()));
    // The name without its last character is still the start of the first entry, so a prefix match
    // would wrongly report it.
    EXPECT_FALSE(api.QueryExtension(firstName.substr(0, firstName.size() - 1).c_str()));

    ApiGLES clamped;
    GfxDeviceLevelGL level = Dev().GetDeviceLevel();
    ASSERT_TRUE(clamped.Init(level, true, false));
    EXPECT_FALSE(clamped.QueryExtension(firstName.c_str()));
    EXPECT_TRUE(clamped.GetExtensionString().empty());
}

TEST(GLESLoading, MissingLibraryOrCoreEntryPointFailsTheLoad)
{
    ApiGLES api;
    // A null pointer ends each list of names to try. Here the list is used up without a library
    // opening, so the load fails.
    const char* const missing[] = {"libZeltaNoSuchGL.so", nullptr};
    EXPECT_FALSE(api.Load(kGfxLevelES2, missing));
    // EGL opens but has none of the GL entry points.
    const char* const withoutGL[] = {"libEGL.so.1", nullptr};
    EXPECT_FALSE(api.Load(kGfxLevelES2, withoutGL));
    const char* const fallback[] = {"libZeltaNoSuchGL.so", "libGLESv2.so.2", nullptr};
    EXPECT_TRUE(api.Load(kGfxLevelES3, fallback)) << "the versioned name is tried after the first";
    EXPECT_NE(api.glDrawElements, nullptr);
}

TEST(GLESCaps, GPUSupportMessagesAndLevelNames)
{
    struct Case
    {
        GfxDeviceLevelGL level;
        int major, minor;
        bool linear, hasSRGB;
        const char* expected;
    };
    // An empty text means supported. Version 0.0 gives the message without version numbers;
    // otherwise major and minor are compared as a pair, so 3.0 falls short of ES 3.1 while 3.2
    // satisfies ES 3. Linear rendering also needs hasSRGB, the one field in which the last two
    // rows differ.
    const Case cases[] = {
        {kGfxLevelES2, 2, 0, false, false, ""},
        {kGfxLevelES2, 1, 1, false, false,
         "OpenGL ES 2.0 is required. Your GPU (llvmpipe) or OpenGL ES drivers only supports OpenGL 1.1"},
        {kGfxLevelES3, 0, 0, false, false, "Your GPU (llvmpipe) or driver doesn't support OpenGL ES 3"},
        {kGfxLevelES3, 2, 0, false, false,
         "OpenGL ES 3.0 is required. Your GPU (llvmpipe) or OpenGL ES drivers only supports OpenGL 2.0"},
        {kGfxLevelES3, 3, 2, false, false, ""},
        {kGfxLevelES31, 3, 0, false, false,
         "OpenGL ES 3.1 is required. Your GPU (llvmpipe) or OpenGL ES drivers only supports OpenGL 3.0"},
        {kGfxLevelES31, 3, 1, false, false, ""},
        {kGfxLevelCore32, 3, 0, false, false,
         "OpenGL 3.2 is required. Your GPU (llvmpipe) or OpenGL drivers only supports OpenGL 3.0"},
        {kGfxLevelES3, 3, 2, true, false, "Your GPU (llvmpipe) or driver doesn't support linear rendering"},
        {kGfxLevelES3, 3, 2, true, true, ""},
    };
    for (const Case& c : cases)
    {
        GraphicsCapsGLES caps;
        caps.renderer = "llvmpipe";
        caps.level = c.level;
        caps.majorVersion = c.major;
        caps.minorVersion = c.minor;
        caps.hasSRGB = c.hasSRGB;
        EXPECT_EQ(CheckGPUSupported(caps, c.linear), c.expected);
    }
    EXPECT_STREQ(GetGfxDeviceLevelName(kGfxLevelES2, false), " <OpenGL ES 2.0>");
    EXPECT_STREQ(GetGfxDeviceLevelName(kGfxLevelES31AEP, false), " <OpenGL ES 3.1 AEP>");
    EXPECT_STREQ(GetGfxDeviceLevelName(kGfxLevelES3, true), " <OpenGL ES 3.0 (no extensions)>");
    EXPECT_STREQ(GetGfxDeviceLevelName(kGfxLevelCore45, false), " <OpenGL 4.5>");
    // Without a level there is neither a version nor the no-extensions suffix, even though the
    // flag is set.
    EXPECT_STREQ(GetGfxDeviceLevelName(kGfxLevelUninitialized, true), " <OpenGL>");
}
