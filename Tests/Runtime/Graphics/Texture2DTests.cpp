// Two-dimensional textures from files: a sound one loads, damaged ones are refused with their message
// and leave an empty texture; sampling settings and their global limits.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormatInfo.h"
#include "Runtime/Serialize/ObjectBytes.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Tests/Runtime/BaseClasses/LogCapture.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"

namespace
{
// A texture as it lies in a file, written by the test: by default 4 x 4 RGBA32 with its full chain.
struct TextureFile
{
    // The defaults agree with one another: the levels take 64, 16 and 4 bytes, and their sum of 84
    // is both completeSize and the length of image. A case that changes one field therefore breaks
    // exactly the relation it means to break.
    int32_t width = 4, height = 4, completeSize = 4 * 4 * 4 + 2 * 2 * 4 + 4, format = 4, mipCount = 3;
    int32_t imageCount = 1;
    std::vector<uint8_t> image = std::vector<uint8_t>(84, 0x7F);

    // The order of the Transfer calls is the layout of the file, so a field moved here would shift
    // everything read after it.
    dynamic_array<uint8_t> Bytes()
    {
        dynamic_array<uint8_t> bytes;
        MemoryCacheWriter sink(bytes);
        StreamedBinaryWrite<false> t;
        CachedWriter& writer = t.Init(kNoTransferInstructionFlags, BuildTargetSelection::InMemoryCopy());
        writer.InitWrite(sink);
        std::string name = "Tex";
        bool readable = true;
        int32_t dimension = 2, lightmap = 0, colorSpace = 0;
        TextureSettings settings;
        StreamingInfo stream;
        t.Transfer(name, "m_Name");
        t.Transfer(width, "m_Width");
        t.Transfer(height, "m_Height");
        t.Transfer(completeSize, "m_CompleteImageSize");
        t.Transfer(format, "m_TextureFormat");
        t.Transfer(mipCount, "m_MipCount");
        t.Transfer(readable, "m_IsReadable");
        // The bool before this takes a single byte; the padding brings the next 32-bit field back
        // to a four-byte boundary.
        t.Align();
        t.Transfer(imageCount, "m_ImageCount");
        t.Transfer(dimension, "m_TextureDimension");
        t.Transfer(settings, "m_TextureSettings");
        t.Transfer(lightmap, "m_LightmapFormat");
        t.Transfer(colorSpace, "m_ColorSpace");
        // The length in the file comes from image, not from completeSize, so the two can disagree:
        // after resize(80) the file says 84 in one place and 80 in the other.
        unsigned size = unsigned(image.size());
        t.TransferTypeless(&size, "image data");
        t.TransferTypelessData(size, image.data());
        t.Transfer(stream, "m_StreamData");
        writer.CompleteWriting();
        return bytes;
    }
};

class Texture2DTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureObjectModelForTests(); }
    void TearDown() override
    {
        for (Texture2D* t : m_Textures)
            DestroySingleObject(t);
    }
    // The texture joins m_Textures before it is read, so TearDown destroys it whatever the checks
    // say. The read itself must succeed even for a damaged file: a refusal shows in the log and in
    // the empty texture, not in the return value.
    Texture2D* Load(TextureFile& file, std::string& log)
    {
        Texture2D* texture = CreateObjectFromCode<Texture2D>(kAwakeDefault);
        m_Textures.push_back(texture);
        LogCapture capture;
        EXPECT_TRUE(ReadObjectFromVector(*texture, file.Bytes()));
        log = capture.Text();
        return texture;
    }
    std::vector<Texture2D*> m_Textures;
};
} // namespace

TEST(TextureFormatInfo, SizesUseSixtyFourBitsAndBlocksRoundUp)
{
    // The product is 2^34, which 32 bits would cut to 0; the cast on the first factor keeps the
    // expected value in 64 bits as well.
    EXPECT_EQ(ComputeTextureLevelSize(4, 65536, 65536), uint64_t(65536) * 65536 * 4);
    // Five texels need two blocks of four in each direction, so 2 x 2 blocks of 8 bytes make 32.
    EXPECT_EQ(ComputeTextureLevelSize(10, 5, 5), 2u * 2u * 8u);
    // The levels are 4 x 2, 2 x 1 and 1 x 1: a side that has reached 1 stays there, which gives 32
    // + 8 + 4 = 44 bytes.
    EXPECT_EQ(ComputeTextureImageSize(4, 4, 2, 3), 4u * 2 * 4 + 2 * 1 * 4 + 4);
    // The longer side decides: 256 halves eight times before it is 1, and the base level makes
    // nine.
    EXPECT_EQ(ComputeFullMipCount(256, 16), 9);
    EXPECT_EQ(ComputeTextureLevelSize(99, 4, 4), 0u);
    EXPECT_STREQ(GetDecompressWarning(34),
                 "WARNING: ETC texture format is not supported, decompressing texture\n");
}

TEST_F(Texture2DTest, SoundFileLoadsAndAnOverlongMipCountIsClamped)
{
    TextureFile file;
    std::string log;
    Texture2D* texture = Load(file, log);
    EXPECT_EQ(log, "");
    EXPECT_EQ(texture->GetDataWidth(), 4);
    EXPECT_EQ(texture->GetMipCount(), 3);
    EXPECT_EQ(texture->GetImageData().size(), 84u);

    TextureFile many;
    // A 4 x 4 texture has only three levels, so 40 becomes 3 without a message, and the 84 bytes
    // still fit.
    many.mipCount = 40;
    texture = Load(many, log);
    EXPECT_EQ(log, "");
    EXPECT_EQ(texture->GetMipCount(), 3);
}

TEST_F(Texture2DTest, DamagedFilesAreRefusedWithTheirMessageAndLeaveAnEmptyTexture)
{
    struct Case
    {
        const char* name;
        std::function<void(TextureFile&)> damage;
        const char* message;
    };
    // A message only has to occur somewhere in the log. The image count case multiplies 84 bytes
    // by 2^30, which is a multiple of 2^32 and would look like 0 in 32-bit arithmetic.
    const Case cases[] = {
        {"negative width", [](TextureFile& f) { f.width = -4; }, "negative size"},
        {"unknown format", [](TextureFile& f) { f.format = 99; }, "unknown or unsupported format"},
        {"negative format", [](TextureFile& f) { f.format = -1; }, "unknown or unsupported format"},
        {"short data", [](TextureFile& f) { f.image.resize(80); }, "image data size does not match"},
        {"long data", [](TextureFile& f) { f.image.resize(100); }, "image data size does not match"},
        {"lying size",
         [](TextureFile& f)
         {
             // Both stated sizes agree at 8 bytes, so only the 84 bytes computed from the
             // dimensions, format and mip count reveal the lie.
             f.completeSize = 8;
             f.image.resize(8);
         },
         "image data size does not match"},
        {"overflowing product",
         [](TextureFile& f)
         {
             f.width = f.height = 65536; // 16 GiB as RGBA32: wraps to 0 in 32 bits
             f.mipCount = 1;
         },
         "Texture is too large"},
        {"image count", [](TextureFile& f) { f.imageCount = 0x40000000; }, "Texture is too large"},
        {"no data", [](TextureFile& f) { f.image.clear(); }, "No texture data available."},
        {"data without size", [](TextureFile& f) { f.width = 0; }, "image data but no size"},
    };
    for (const Case& c : cases)
    {
        TextureFile file;
        c.damage(file);
        std::string log;
        Texture2D* texture = Load(file, log);
        EXPECT_NE(log.find(c.message), std::string::npos) << c.name << ": " << log;
        EXPECT_EQ(texture->GetDataWidth(), 0) << c.name;
        EXPECT_TRUE(texture->GetImageData().empty()) << c.name;
    }
}

TEST(TextureSettings, AnisotropyFollowsTheGlobalLimits)
{
    TextureSettings s;
    s.m_Aniso = 4;
    // The limit is static and applies to any TextureSettings, so the same m_Aniso of 4 reads as 1,
    // 9 or 4 depending on the mode set last.
    TextureSettings::SetAnisoLimit(kAnisoDisabled);
    EXPECT_EQ(s.GetAniso(), 1);
    TextureSettings::SetAnisoLimit(kAnisoForced);
    EXPECT_EQ(s.GetAniso(), 9);
    TextureSettings::SetAnisoLimit(kAnisoPerTexture);
    EXPECT_EQ(s.GetAniso(), 4);
    // Point filtering overrides the texture's own level, even in per-texture mode.
    s.m_FilterMode = kTexFilterNearest;
    EXPECT_EQ(s.GetAniso(), 1);
    {
        LogCapture log;
        TextureSettings::SetGlobalAnisoLimits(0, 20);
        const std::string text = log.Text();
        EXPECT_NE(text.find("gUserMinAniso < 1"), std::string::npos);
        EXPECT_NE(text.find("gUserMaxAniso > 16"), std::string::npos);
    }
    // After the out-of-range pair, -1 for both brings back limits that the forced mode then
    // reports as 9 and 16.
    TextureSettings::SetGlobalAnisoLimits(-1, -1);
    int lo = 0, hi = 0;
    TextureSettings::SetAnisoLimit(kAnisoForced);
    TextureSettings::GetAnisoLimits(lo, hi);
    EXPECT_EQ(lo, 9);
    EXPECT_EQ(hi, 16);
    // The mode outlives this test, so it is left at per-texture for those that run later.
    TextureSettings::SetAnisoLimit(kAnisoPerTexture);
}
