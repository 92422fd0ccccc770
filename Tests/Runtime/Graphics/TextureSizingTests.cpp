// How textures meet the device: the size it gets, the level it is sent from, version 1 files and
// image data in a streamed resource file (with the damaged cases refused).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureDeviceLimits.h"
#include "Runtime/Graphics/TextureImageOps.h"
#include "Runtime/Serialize/GenerateTypeTreeTransfer.h"
#include "Runtime/Serialize/ObjectBytes.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Runtime/BaseClasses/LogCapture.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"

namespace
{
// Sets the global device limits for the length of a scope. The destructor passes nullptr and not
// the limits that were there before, so two of these must not be nested: the end of the inner one
// would not bring back the outer one's values.
class ScopedLimits
{
public:
    explicit ScopedLimits(NPOTSupport npot, int maxSize = 8192)
    {
        TextureDeviceLimits limits;
        limits.npot = npot;
        limits.maxTextureSize = maxSize;
        SetTextureDeviceLimits(&limits);
    }
    ~ScopedLimits() { SetTextureDeviceLimits(nullptr); }
};

// A texture as files store it; `version1` writes "m_MipMap" in place of the mip count.
struct StoredTexture
{
    // Decides which of the two mip fields is written: mipMap counts only when this is true,
    // mipCount only when it is false.
    bool version1 = false;
    bool mipMap = true;
    int32_t width = 4, height = 4, format = 4, mipCount = 3, imageCount = 1;
    // 84 bytes are the three levels of a 4 x 4 texture at 4 bytes a pixel: 64 + 16 + 4. A test
    // that drops the mips has to cut this to 64.
    std::vector<uint8_t> image = std::vector<uint8_t>(84, 0x7F);
    StreamingInfo stream;

    // Runs both for writing the bytes and for generating the type tree, so the tree and the data
    // cannot drift apart. The version is set first, and the branch on version1 further down has to
    // agree with it.
    template <class T>
    void Transfer(T& t)
    {
        t.SetVersion(version1 ? 1 : 2);
        std::string name = "Tex";
        // The complete size follows the inline image, so a streamed texture, whose image is
        // cleared, stores 0 here.
        int32_t complete = int32_t(image.size()), dimension = 2, lightmap = 0, colorSpace = 0;
        bool readable = true;
        TextureSettings settings;
        t.Transfer(name, "m_Name");
        t.Transfer(width, "m_Width");
        t.Transfer(height, "m_Height");
        t.Transfer(complete, "m_CompleteImageSize");
        t.Transfer(format, "m_TextureFormat");
        if (version1)
            t.Transfer(mipMap, "m_MipMap");
        else
            t.Transfer(mipCount, "m_MipCount");
        t.Transfer(readable, "m_IsReadable");
        // Pads after one bool in a version 2 file and after two in a version 1 file, where
        // m_MipMap sits directly before m_IsReadable.
        t.Align();
        t.Transfer(imageCount, "m_ImageCount");
        t.Transfer(dimension, "m_TextureDimension");
        t.Transfer(settings, "m_TextureSettings");
        t.Transfer(lightmap, "m_LightmapFormat");
        t.Transfer(colorSpace, "m_ColorSpace");
        unsigned size = unsigned(image.size());
        t.TransferTypeless(&size, "image data");
        t.TransferTypelessData(size, image.data());
        t.Transfer(stream, "m_StreamData");
    }

    // Needs the writer set up by Init and InitWrite before Transfer runs, and CompleteWriting
    // before the array is returned.
    dynamic_array<uint8_t> Bytes()
    {
        dynamic_array<uint8_t> bytes;
        MemoryCacheWriter sink(bytes);
        StreamedBinaryWrite<false> t;
        t.Init(kNoTransferInstructionFlags, BuildTargetSelection::InMemoryCopy()).InitWrite(sink);
        Transfer(t);
        t.GetCachedWriter().CompleteWriting();
        return bytes;
    }
};

// Textures made through New belong to the fixture. TearDown also runs after a failed ASSERT has
// left the test body, so they are destroyed there and tests must not destroy them themselves.
class TextureSizingTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureObjectModelForTests(); }
    void TearDown() override
    {
        for (Texture2D* t : m_Textures)
            DestroySingleObject(t);
    }
    Texture2D* New()
    {
        m_Textures.push_back(CreateObjectFromCode<Texture2D>(kAwakeDefault));
        return m_Textures.back();
    }
    std::vector<Texture2D*> m_Textures;
};
} // namespace

TEST(TextureSizing, DeviceSizesFollowBlocksAndPowerOfTwoSupport)
{
    // Without support 100 goes up to the next power of two, 128. Restricted support keeps 100
    // without mips but needs 128 with them. Format 10 is stored in 4 x 4 blocks, so even with full
    // support 30 becomes 32 and 5 becomes 8.
    const struct
    {
        NPOTSupport npot;
        int size;
        bool mips;
        int format;
        int expected;
    } cases[] = {
        {kNPOTFull, 100, false, 4, 100},      {kNPOTNone, 100, false, 4, 128},
        {kNPOTNone, 60, false, 4, 64},        {kNPOTRestricted, 100, false, 4, 100},
        {kNPOTRestricted, 100, true, 4, 128}, {kNPOTFull, 30, false, 10, 32},
        {kNPOTFull, 5, true, 10, 8},          {kNPOTFull, 64, true, 4, 64},
    };
    for (const auto& c : cases)
    {
        // Made anew in each pass, so one case's limits end before the next case sets its own.
        ScopedLimits limits(c.npot);
        EXPECT_EQ(GetNextAllowedTextureSize(c.size, c.mips, c.format), c.expected)
            << c.size << " npot " << c.npot << " format " << c.format;
    }
}

TEST(TextureSizing, UploadedLevelFollowsTheMasterLimitAndTheDeviceMaximum)
{
    // The level sent is size >> skip, and the limit does not push it below 8. So 16 with limit 2
    // skips one level, since 16 >> 2 would be 4, and 256 with limit 20 stops at 5, since 256 >> 5
    // is 8. For the device maximum, 4096 >> 2 = 1024 just fits.
    const struct
    {
        int size, mips, limit, maxSize;
        int skip;
        bool placeholder;
    } cases[] = {
        {1024, 11, 2, 8192, 2, false}, // from 256 x 256
        {16, 5, 2, 8192, 1, false},    // from 8 x 8: not below the minimum
        {4, 3, 2, 8192, 0, false},     // from 4 x 4
        {4096, 13, 0, 1024, 2, false}, // levels dropped to fit the device
        {4096, 1, 0, 1024, 0, true},   // no mips to drop: a placeholder
        {256, 9, 20, 8192, 5, false},  // the limit is bounded by the chain and the minimum
    };
    for (const auto& c : cases)
    {
        const UploadLevelChoice choice = ChooseUploadLevel(c.size, c.size, c.mips, c.limit, c.maxSize);
        EXPECT_EQ(choice.skip, c.skip) << c.size << " limit " << c.limit;
        EXPECT_EQ(choice.placeholder, c.placeholder) << c.size << " limit " << c.limit;
    }
}

TEST_F(TextureSizingTest, NonPowerOfTwoTextureGetsPaddedSizeWithoutSupport)
{
    // The limits have to be in place before InitTexture, which is where the padded size is
    // settled.
    ScopedLimits limits(kNPOTNone);
    Texture2D* t = New();
    ASSERT_TRUE(t->InitTexture(100, 60, 4, false));
    EXPECT_EQ(t->GetGLWidth(), 128);
    EXPECT_EQ(t->GetGLHeight(), 64);
    // The texel size comes from the padded width of 128, not from the 100 texels asked for.
    EXPECT_FLOAT_EQ(t->GetTexelSizeX(), 1.0f / 128);
    EXPECT_NE(t->GetUnscaledTextureID(), t->GetTextureID());
}

TEST_F(TextureSizingTest, Version1FilesTakeTheirMipCountFromTheMipMapFlag)
{
    // The converters are set up before SafeBinaryRead is used and taken down once the loop is
    // over.
    InitializeStdConverters();
    for (bool mipMap : {true, false})
    {
        StoredTexture stored;
        stored.version1 = true;
        stored.mipMap = mipMap;
        // Without mips only the 4 x 4 level is stored, 64 bytes. Leaving 84 would not fit a mip
        // count of 1.
        if (!mipMap)
            stored.image.resize(64);
        TypeTree tree;
        // The tree is built from the same value that writes the bytes, so it names m_MipMap, and
        // the reader can find the old field by name instead of by position.
        GenerateTypeTreeForValue(stored, "Texture2D", tree);
        const dynamic_array<uint8_t> bytes = stored.Bytes();
        MemoryCacheReader source(bytes);
        SafeBinaryRead reader;
        reader.Init(tree.Root(), source, 0, bytes.size(), kNoTransferInstructionFlags);
        Texture2D* t = New();
        LogCapture log;
        t->VirtualRedirectTransfer(reader);
        EXPECT_EQ(log.Text(), "");
        // A set flag stands for the full chain of a 4 x 4 texture: sides 4, 2, 1, so three levels.
        EXPECT_EQ(t->GetMipCount(), mipMap ? 3 : 1);
        EXPECT_EQ(t->GetImageData().size(), mipMap ? 84u : 64u);
    }
    CleanupStdConverters();
}

TEST_F(TextureSizingTest, StreamedImageDataIsReadFromItsResourceFileAndDamageIsRefused)
{
    FileSystem::Start();
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/zelta-stream-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string resource = dir + "/level0.resS";
    // The first 16 bytes are filler in front of the image. Image byte i has the value i, so a read
    // that ignored the offset would give 0 at index 5 and not 5.
    std::vector<uint8_t> payload(100, 0);
    for (size_t i = 0; i < 84; ++i)
        payload[16 + i] = uint8_t(i);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a texture reads it.
    std::ofstream(resource, std::ios::binary).write(reinterpret_cast<const char*>(payload.data()), 100);
    std::ofstream(dir + "/secret.txt") << "not an image";

    // Starts from a sound streamed texture with no inline bytes and applies the change last, so a
    // case can override any of the stream fields. The read is expected to succeed even when the
    // streamed data is refused. The texture stays with the fixture.
    const auto streamed = [&](std::function<void(StoredTexture&)> change)
    {
        StoredTexture stored;
        stored.image.clear();
        stored.stream.offset = 16;
        stored.stream.size = 84;
        stored.stream.path = resource.c_str();
        change(stored);
        Texture2D* t = New();
        LogCapture log;
        EXPECT_TRUE(ReadObjectFromVector(*t, stored.Bytes()));
        return std::make_pair(t, log.Text());
    };
    auto [good, goodLog] = streamed([](StoredTexture&) {});
    EXPECT_EQ(goodLog, "");
    // Fatal on purpose: the next line indexes into the data.
    ASSERT_EQ(good->GetImageData().size(), 84u);
    EXPECT_EQ(good->GetImageData()[5], 5);

    // The text file exists, so its refusal is about the path and not about a missing file. Offset
    // 50 + 84 is 134, past the 100 bytes. The huge offset tests the addition: 0xFFFFFFF0 + 84
    // wraps to 68 in 32 bits and would look as if it fitted.
    const struct
    {
        const char* name;
        std::function<void(StoredTexture&)> damage;
        const char* message;
    } cases[] = {
        {"other file", [&](StoredTexture& s) { s.stream.path = (dir + "/secret.txt").c_str(); },
         "is not a streamed resource file"},
        {"climbing path", [&](StoredTexture& s) { s.stream.path = (dir + "/../x/../level0.resS").c_str(); },
         "is not a streamed resource file"},
        {"wrong size", [](StoredTexture& s) { s.stream.size = 80; }, "does not match the 84 bytes"},
        {"past the end", [](StoredTexture& s) { s.stream.offset = 50; }, "lies outside"},
        {"huge offset", [](StoredTexture& s) { s.stream.offset = 0xFFFFFFF0u; }, "lies outside"},
        {"missing file", [&](StoredTexture& s) { s.stream.path = (dir + "/none.resS").c_str(); },
         "could not be opened"},
    };
    for (const auto& c : cases)
    {
        auto [t, log] = streamed(c.damage);
        EXPECT_NE(log.find(c.message), std::string::npos) << c.name << ": " << log;
        EXPECT_TRUE(t->GetImageData().empty()) << c.name;
        EXPECT_EQ(t->GetDataWidth(), 0) << c.name;
    }
    std::filesystem::remove_all(dir);
    FileSystem::Shutdown();
}

TEST_F(TextureSizingTest, ScriptPixelAccessChecksAndConverts)
{
    Texture2D* t = New();
    t->SetName("Pixels");
    ASSERT_TRUE(t->InitTexture(4, 2, 5, true)); // ARGB32 with mips
    EXPECT_TRUE(t->SetPixel(1, 1, ColorRGBA32(10, 20, 30, 40)));
    ColorRGBA32 c;
    ASSERT_TRUE(t->GetPixel(1, 1, c));
    EXPECT_EQ(c, ColorRGBA32(10, 20, 30, 40));
    // Row 1, column 1 of a 4-wide image is pixel 5, so its four bytes start at 20.
    EXPECT_EQ(t->GetImageData()[(1 * 4 + 1) * 4], 40); // stored alpha first
    // Needed for the next read: with repeat, x is 5 mod 4 = 1 and y is 3 mod 2 = 1.
    t->SetWrapMode(kTexWrapRepeat);
    ASSERT_TRUE(t->GetPixel(5, 3, c)); // wraps to (1, 1)
    EXPECT_EQ(c.r, 10);
    std::vector<ColorRGBA32> level(2, ColorRGBA32(1, 2, 3, 4));
    ASSERT_TRUE(t->SetPixels32(level.data(), level.size(), 0, 1)); // mip 1 is 2 x 1
    std::vector<ColorRGBA32> back;
    ASSERT_TRUE(t->GetPixels32(back, 0, 1));
    // Stops the test on a wrong count, because back[1] is read next.
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1], ColorRGBA32(1, 2, 3, 4));

    // Each call must both return false and log its message. The short array offers one pixel where
    // level 0 needs 4 * 2 = 8, so the count has to be checked before the pixels are read.
    const struct
    {
        const char* name;
        std::function<bool(Texture2D&)> call;
        const char* message;
    } refused[] = {
        {"image",
         [](Texture2D& x)
         {
             ColorRGBA32 p;
             return x.GetPixel(0, 0, p, 1);
         },
         "GetPixel called on an undefined image (valid values are 0 - 0"},
        {"mip", [](Texture2D& x) { return x.SetPixel(0, 0, ColorRGBA32(), 0, 9); }, "Invalid mip level"},
        {"short array",
         [](Texture2D& x)
         {
             ColorRGBA32 one;
             return x.SetPixels32(&one, 1);
         },
         "must be at least 4 x 2"},
    };
    for (const auto& r : refused)
    {
        LogCapture log;
        EXPECT_FALSE(r.call(*t)) << r.name;
        EXPECT_NE(log.Text().find(r.message), std::string::npos) << r.name << ": " << log.Text();
    }
    // Comes after the other checks on this texture, since script access to its pixels is refused
    // from here on.
    t->SetIsReadable(false);
    LogCapture log;
    EXPECT_FALSE(t->GetPixel(0, 0, c));
    EXPECT_NE(log.Text().find(
                  "Texture 'Pixels' is not readable, the texture memory can not be accessed from scripts."),
              std::string::npos);

    // Compressed data can be read as pixels but not written one pixel at a time. The read replaces
    // the two entries left in back with the 4 * 4 = 16 of the whole level.
    Texture2D* compressed = New();
    ASSERT_TRUE(compressed->InitTexture(4, 4, 10, false));
    LogCapture formatLog;
    EXPECT_FALSE(compressed->SetPixel(0, 0, ColorRGBA32()));
    EXPECT_NE(formatLog.Text().find("Unsupported texture format"), std::string::npos);
    EXPECT_TRUE(compressed->GetPixels32(back)); // decoded
    EXPECT_EQ(back.size(), 16u);
}

TEST_F(TextureSizingTest, InitTextureRefusesSizesAndFormatsWithTheirMessages)
{
    // Formats 0 and 99 are rejected as invalid, while 25 is a known format that is refused with a
    // message of its own. In the last case both sides are positive, but 65536 * 65536 is 2^32
    // pixels, which would wrap to 0 in 32 bits.
    const struct
    {
        int width, height, format;
        const char* message;
    } cases[] = {{0, 4, 4, "Texture has out of range width / height"},
                 {4, -1, 4, "Texture has out of range width / height"},
                 {4, 4, 0, "TextureFormat is invalid!"},
                 {4, 4, 99, "TextureFormat is invalid!"},
                 {4, 4, 25, "TextureFormat 25 is not supported on this platform"}, // BC7: no decoder
                 {65536, 65536, 4, "Texture is too large"}};
    for (const auto& c : cases)
    {
        // A new texture for each case, so the empty image checked below cannot be left over from
        // an earlier refusal.
        Texture2D* t = New();
        LogCapture log;
        EXPECT_FALSE(t->InitTexture(c.width, c.height, c.format, false)) << c.message;
        EXPECT_NE(log.Text().find(c.message), std::string::npos) << log.Text();
        EXPECT_TRUE(t->GetImageData().empty());
    }
}
