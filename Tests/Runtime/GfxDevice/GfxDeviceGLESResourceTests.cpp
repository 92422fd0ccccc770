// Buffers, textures, programs and the program binary cache of the OpenGL ES device.
#include <GLES2/gl2.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "Runtime/Core/EngineVersion.h"
#include "Runtime/GfxDevice/opengles/BufferManagerGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Tests/Runtime/GfxDevice/GfxGLESTestSupport.h"

namespace
{
class GLESResources : public GLESDeviceTest
{
protected:
    void TearDown() override
    {
        CleanupShaderCacheGLES();
        if (!m_CacheRoot.empty())
            std::filesystem::remove_all(m_CacheRoot);
        GLESDeviceTest::TearDown();
    }
    std::string MakeCacheRoot()
    {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // array and not a pointer to a literal. The returned pointer is into this array; the
        // assignment copies the text before the array goes out of scope.
        char pattern[] = "/tmp/zelta-shadercache-XXXXXX";
        m_CacheRoot = mkdtemp(pattern);
        return m_CacheRoot;
    }
    std::string m_CacheRoot;
};
} // namespace

TEST_F(GLESResources, BufferPoolReusesUpToOneAndAHalfTimesTheSizeAndPrunesByAgeAndSize)
{
    BufferManagerGLES& manager = GetBufferManagerGLES();
    manager.SetUseFences(false);
    DataBufferGLES* b1400 = manager.AcquireBuffer(1400, 1);
    DataBufferGLES* b1500 = manager.AcquireBuffer(1500, 2);
    manager.ReleaseBuffer(b1400);
    manager.ReleaseBuffer(b1500);
    // Each request repeats the second argument its candidate was acquired with, 1 for b1400 and 2
    // for b1500, so the size alone decides between a reuse and a new buffer. The limit itself is
    // excluded.
    EXPECT_EQ(manager.AcquireBuffer(1000, 1), b1400) << "1400 < 1.5 x 1000";
    DataBufferGLES* fresh = manager.AcquireBuffer(1000, 2);
    EXPECT_NE(fresh, b1500) << "1500 is 1.5 x 1000: a new buffer";
    EXPECT_EQ(fresh->GetSize(), 1000u);
    manager.ReleaseBuffer(b1400);
    delete fresh;

    // Prune: render age + min(size / 6000, 50) >= 59. 60000 bytes go after 49 frames, 100 after 59.
    manager.Clear();
    // The size adds 60000 / 6000 = 10 for the big buffer, so it reaches 59 at age 49; for the
    // small one 100 / 6000 adds less than 1, so it needs the full 59. With the cap of 50 even a
    // huge buffer goes no earlier than at age 9.
    DataBufferGLES* big = manager.AcquireBuffer(60000, 1);
    DataBufferGLES* small = manager.AcquireBuffer(100, 1);
    big->RecordRender();
    small->RecordRender();
    manager.ReleaseBuffer(big);
    manager.ReleaseBuffer(small);
    const uint32_t start = manager.GetFrameNumber();
    // Ages count from start and not from the last call, so the calls below must come with rising
    // ages: a smaller one would step no frame and only prune.
    auto advanceTo = [&](uint32_t age)
    {
        while (manager.GetFrameNumber() - start < age)
            manager.AdvanceFrame();
        manager.PruneFreeBuffers();
    };
    advanceTo(48);
    EXPECT_EQ(manager.GetFreeBufferCount(), 2u);
    advanceTo(49);
    EXPECT_EQ(manager.GetFreeBufferCount(), 1u);
    advanceTo(58);
    EXPECT_EQ(manager.GetFreeBufferCount(), 1u);
    advanceTo(59);
    EXPECT_EQ(manager.GetFreeBufferCount(), 0u);
}

TEST_F(GLESResources, BufferInUseIsNotReusedUntilItsFrameCompletes)
{
    BufferManagerGLES& manager = GetBufferManagerGLES();
    manager.SetUseFences(false);
    DataBufferGLES* b = manager.AcquireBuffer(256, 1);
    // A buffer that was not rendered can be reused straight after its release, as in the pool test
    // above. Recording a render is what makes the release below leave it pending.
    b->RecordRender();
    manager.ReleaseBuffer(b);
    EXPECT_EQ(manager.GetPendingBufferCount(), 1u);
    DataBufferGLES* other = manager.AcquireBuffer(256, 1);
    EXPECT_NE(other, b);
    // Deleted rather than released, since a released 256-byte buffer would also match the last
    // request and could be returned in place of b.
    delete other;
    manager.AdvanceFrame();
    EXPECT_EQ(manager.GetPendingBufferCount(), 0u);
    EXPECT_EQ(manager.AcquireBuffer(256, 1), b);
    delete b;
}

TEST_F(GLESResources, BufferWritesAreCheckedAgainstTheBufferSize)
{
    GfxBuffer* vb = Dev().CreateVertexBuffer();
    std::vector<uint8_t> data(256, 7);
    ASSERT_TRUE(
        Dev().UpdateBuffer(vb, kGfxBufferModeDynamic, kGfxBufferLabelDefault, data.size(), data.data()));
    EXPECT_EQ(Dev().BeginBufferWrite(vb, 200, 100), nullptr) << "offset + size past the end";
    EXPECT_EQ(Dev().BeginBufferWrite(vb, 300, 0), nullptr);
    for (GfxBufferMode mode : {kGfxBufferModeImmutable, kGfxBufferModeDynamic, kGfxBufferModeCircular})
    {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(Dev().UpdateBuffer(vb, mode, kGfxBufferLabelDefault, data.size(), data.data()));
        uint8_t* p = static_cast<uint8_t*>(Dev().BeginBufferWrite(vb, 64, 16));
        ASSERT_NE(p, nullptr);
        std::memset(p, 9, 16);
        // A refused end still leaves the buffer usable: the same range is begun again right after
        // it and has to succeed. UpdateBuffer moves the one buffer from mode to mode, so this is
        // tried in all three.
        EXPECT_FALSE(Dev().EndBufferWrite(vb, 17)) << "more bytes than were begun";
        uint8_t* q = static_cast<uint8_t*>(Dev().BeginBufferWrite(vb, 64, 16));
        ASSERT_NE(q, nullptr);
        std::memset(q, 9, 16);
        EXPECT_TRUE(Dev().EndBufferWrite(vb, 16));
    }
    Dev().DeleteBuffer(vb);
}

TEST_F(GLESResources, TextureUploadChecksTheMipChainAgainstTheSource)
{
    struct Case
    {
        int width, height, mips;
        size_t bytes;
        bool ok;
    };
    // RGBA32 takes 4 bytes a texel, so 8 x 8 needs 256 bytes, and its full chain 8, 4, 2, 1 has
    // four levels and 340 bytes. Five levels fail although 1024 bytes would be plenty, and so do a
    // width of 0 and a count of 0 levels. For 8 x 4 the short side stops at 1: 8 x 4, 4 x 2, 2 x
    // 1, 1 x 1.
    const Case cases[] = {
        {8, 8, 1, 256, true},
        {8, 8, 4, 256 + 64 + 16 + 4, true},
        {8, 8, 4, 256 + 64 + 16, false},
        {8, 8, 5, 1024, false},
        {8, 4, 4, 128 + 32 + 8 + 4, true},
        {8, 8, 1, 255, false},
        {0, 8, 1, 1024, false},
        {8, 8, 0, 1024, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message()
                     << c.width << "x" << c.height << " mips " << c.mips << " bytes " << c.bytes);
        std::vector<uint8_t> data(c.bytes, 0x80);
        const TextureID id = Dev().CreateTextureID();
        EXPECT_EQ(Dev().UploadTexture2D(id, kTexDim2D, data.data(), data.size(), c.width, c.height,
                                        kTexFormatRGBA32, c.mips, kTexColorSpaceLinear),
                  c.ok);
        // A refused upload must not register a texture under the identifier. DeleteTexture is then
        // also called for an identifier that has none.
        EXPECT_EQ(Dev().FindTexture(id) != nullptr, c.ok);
        Dev().DeleteTexture(id);
    }
}

TEST_F(GLESResources, ProgramsWithTextureUnitsBeyondTheCacheAreRejected)
{
    GpuProgramDesc desc;
    desc.source = kTextureProgramSource;
    GpuProgramParameters params;
    // Units run from 0 to kMaxTextureUnits - 1, so this is the first one too high, and -1 below is
    // the first one too low.
    desc.samplers = {{"_MainTex", ApiGLES::kMaxTextureUnits}};
    EXPECT_EQ(Dev().CreateGpuProgram(desc, params), nullptr);
    desc.samplers = {{"_MainTex", -1}};
    EXPECT_EQ(Dev().CreateGpuProgram(desc, params), nullptr);
    desc.samplers = {{"_MainTex", 5}};
    GpuProgram* program = Dev().CreateGpuProgram(desc, params);
    ASSERT_NE(program, nullptr);
    ASSERT_NE(params.FindTexture("_MainTex"), nullptr);
    EXPECT_EQ(params.FindTexture("_MainTex")->samplerUnit, 5);
    Dev().DestroyGpuProgram(program);
}

TEST_F(GLESResources, AttributesAreMatchedAsWholeNames)
{
    // "_glesColorScale" and "my_glesNormal" are not the colour and normal attributes.
    const char* source = R"(
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform vec4 _glesColorScale;
uniform vec4 my_glesNormal;
void main() { gl_Position = _glesVertex * _glesColorScale + my_glesNormal; }
#endif
#ifdef FRAGMENT
precision mediump float;
void main() { gl_FragColor = vec4(1.0); }
#endif
)";
    GpuProgramDesc desc;
    desc.source = source;
    GpuProgramParameters params;
    GpuProgram* program = Dev().CreateGpuProgram(desc, params);
    ASSERT_NE(program, nullptr);
    // A plain substring search would find _glesColor at the start of one uniform and _glesNormal
    // at the end of the other and set their bits too; the mask must hold the vertex bit alone.
    EXPECT_EQ(program->GetChannelMask(), 1u << kShaderChannelVertex);
    Dev().DestroyGpuProgram(program);
}

TEST_F(GLESResources, FailedCompilesAndLinksGiveNoProgram)
{
    GpuProgramDesc desc;
    GpuProgramParameters params;
    desc.source = "#ifdef VERTEX\nvoid main() { gl_Position = nonsense; }\n#endif\n#ifdef FRAGMENT\nvoid "
                  "main() {}\n#endif\n";
    EXPECT_EQ(Dev().CreateGpuProgram(desc, params), nullptr);
    desc.source = "#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n";
    EXPECT_EQ(Dev().CreateGpuProgram(desc, params), nullptr) << "no fragment stage";
}

TEST_F(GLESResources, ProgramBinaryCacheSkipsCompilingAndRecoversFromBadEntries)
{
    if (!Dev().GetApi().GetCaps().hasProgramBinary)
        GTEST_SKIP() << "the context offers no program binary formats";
    const std::string root = MakeCacheRoot();
    InitShaderCacheGLES(root, kZeltaEngineVersion);
    ASSERT_EQ(GetShaderCacheFolderGLES(), root + "/ZeltaShaderCache/");
    GpuProgramDesc desc;
    desc.source = kColorProgramSource;
    GpuProgramParameters params;

    glcount::Reset();
    GpuProgram* first = Dev().CreateGpuProgram(desc, params);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GL_CALLS(glCompileShader), 2);
    // The first program is destroyed before the second is made, so the second cannot be a live
    // program handed out again.
    Dev().DestroyGpuProgram(first);

    glcount::Reset();
    GpuProgram* cached = Dev().CreateGpuProgram(desc, params);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(GL_CALLS(glCompileShader), 0) << "the second creation must come from the cache";
    EXPECT_EQ(GL_CALLS(glProgramBinary), 1);
    EXPECT_GE(static_cast<GlslGpuProgramGLES*>(cached)->GetInstanceMatrixLocation(kShaderInstanceMatMVP), 0)
        << "uniforms are read from the loaded binary too";
    EXPECT_EQ(cached->GetChannelMask(), (1u << kShaderChannelVertex) | (1u << kShaderChannelColor));
    Dev().DestroyGpuProgram(cached);

    // A damaged entry is compiled again (and rewritten).
    std::string entry;
    for (const auto& e : std::filesystem::directory_iterator(GetShaderCacheFolderGLES()))
        if (e.path().filename() != "version")
            entry = e.path().string();
    ASSERT_FALSE(entry.empty());
    EXPECT_EQ(std::filesystem::path(entry).filename().string().size(), 32u);
    for (const char* damage : {"\x01\x02\x03\x04garbage", "ab"})
    {
        {
            // The inner block closes the stream, and so flushes it, before the program is created
            // and the entry is read.
            std::ofstream out(entry, std::ios::binary | std::ios::trunc);
            out << damage;
        }
        glcount::Reset();
        GpuProgram* again = Dev().CreateGpuProgram(desc, params);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(GL_CALLS(glCompileShader), 2);
        Dev().DestroyGpuProgram(again);
    }

    // A version file of another build empties the folder.
    {
        std::ofstream out(GetShaderCacheFolderGLES() + "version", std::ios::binary | std::ios::trunc);
        out << "another build's version";
    }
    InitShaderCacheGLES(root, kZeltaEngineVersion);
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(GetShaderCacheFolderGLES()))
        files += e.path().filename() != "version";
    EXPECT_EQ(files, 0);
    // The text written above has 23 characters, so a size of 20 shows that the version file was
    // rewritten too and not just kept while the entries went.
    EXPECT_EQ(std::filesystem::file_size(GetShaderCacheFolderGLES() + "version"), 20u);
}

TEST_F(GLESResources, DeviceCreationFailsWithoutAVideoModeOrContext)
{
    // No config has 8 samples: the mode fails, so the device must not be made.
    m_Device.reset();
    // Restarting SDL drops the video state the fixture set up, so that no context is current for
    // the second half of the test.
    SDL_Quit();
    ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO));
    GfxDeviceGLESOptions options;
    options.context.antiAliasing = 8;
    EXPECT_EQ(CreateGLESGfxDevice(kGfxRendererOpenGLES20, kGfxLevelES2, options), nullptr);
    // Nothing current: an outside context was promised but is not there.
    options = GfxDeviceGLESOptions();
    // The options were reset first, since the 8 samples left in them could also make the creation
    // fail and hide the reason tested here.
    options.createContext = false;
    EXPECT_EQ(CreateGLESGfxDevice(kGfxRendererOpenGLES20, kGfxLevelES2, options), nullptr);
}

TEST_F(GLESResources, FencesTellWhenARenderedBufferIsFreeAgain)
{
    // With fence objects (ES 3) the completed frame comes from the GPU; without them it is counted.
    BufferManagerGLES& manager = GetBufferManagerGLES();
    manager.SetUseFences(true);
    DataBufferGLES* b = manager.AcquireBuffer(512, 1);
    b->RecordRender();
    manager.ReleaseBuffer(b);
    ASSERT_EQ(manager.GetPendingBufferCount(), 1u);
    // The first advance ends the frame that rendered b, FinishRendering waits for the GPU to get
    // through it, and the second advance gives the manager the chance to see it completed.
    manager.AdvanceFrame();
    Dev().FinishRendering();
    manager.AdvanceFrame();
    EXPECT_EQ(manager.GetPendingBufferCount(), 0u);
    EXPECT_GE(manager.GetCompletedFrame(), manager.GetFrameNumber() - 2);
    EXPECT_EQ(manager.AcquireBuffer(512, 1), b);
    delete b;
}
