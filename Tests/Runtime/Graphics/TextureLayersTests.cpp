// 3D textures and texture arrays from files: sound ones load with their chains sized by their own
// rule (a volume's depth halves per level, an array keeps every element's chain), damaged ones are
// refused with their message and leave an empty texture.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Serialize/ObjectBytes.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Tests/Runtime/BaseClasses/LogCapture.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"

namespace
{
// As it lies in a file: by default 4 x 4 x 4 RGBA32 with three levels, a volume's 256 + 32 + 4 bytes.
struct LayersFile
{
    // dataSize is a field of its own and does not follow the image vector, so a test can make the
    // header and the payload disagree. A test that changes a side or the format has to resize
    // image itself, unless the mismatch is what it wants.
    int32_t width = 4, height = 4, depth = 4, format = 4, mipCount = 3, dataSize = 292;
    std::vector<uint8_t> image = std::vector<uint8_t>(292, 0x40);

    // The sequence of Transfer calls is the layout of the bytes, so a field moved here would land
    // in another's place for a reader that goes by position. Any damage has to be done to the
    // members before this call.
    dynamic_array<uint8_t> Bytes()
    {
        dynamic_array<uint8_t> bytes;
        MemoryCacheWriter sink(bytes);
        StreamedBinaryWrite<false> t;
        CachedWriter& writer = t.Init(kNoTransferInstructionFlags, BuildTargetSelection::InMemoryCopy());
        writer.InitWrite(sink);
        std::string name = "Layers";
        TextureSettings settings;
        int32_t colorSpace = 0;
        bool readable = true;
        t.Transfer(name, "m_Name");
        t.Transfer(width, "m_Width");
        t.Transfer(height, "m_Height");
        t.Transfer(depth, "m_Depth");
        t.Transfer(format, "m_Format");
        t.Transfer(mipCount, "m_MipCount");
        t.Transfer(dataSize, "m_DataSize");
        t.Transfer(settings, "m_TextureSettings");
        t.Transfer(colorSpace, "m_ColorSpace");
        t.Transfer(readable, "m_IsReadable");
        // The bool just written is a single byte, so padding has to follow it before the image
        // length.
        t.Align();
        // Taken from the vector and not from dataSize, so the length in front of the payload
        // matches the bytes behind it even when a test shortens the image.
        unsigned size = unsigned(image.size());
        t.TransferTypeless(&size, "image data");
        t.TransferTypelessData(size, image.data());
        // Has to run before the return, so that bytes the writer still holds reach the array
        // through the sink.
        writer.CompleteWriting();
        return bytes;
    }
};

// Expects the read itself to succeed even for a damaged file: a refusal shows in the log text and
// in the emptied texture. The capture starts after creation, so log holds only what loading
// reported. The caller owns the returned object and must destroy it.
template <class T>
T* Load(LayersFile& file, std::string& log)
{
    T* texture = CreateObjectFromCode<T>(kAwakeDefault);
    LogCapture capture;
    EXPECT_TRUE(ReadObjectFromVector(*texture, file.Bytes()));
    log = capture.Text();
    return texture;
}
} // namespace

TEST(TextureLayers, SoundFilesLoadWithTheirOwnChainSizes)
{
    EnsureObjectModelForTests();
    std::string log;
    LayersFile volumeFile;
    Texture3D* volume = Load<Texture3D>(volumeFile, log);
    EXPECT_EQ(log, "");
    EXPECT_EQ(volume->GetDepth(), 4);
    EXPECT_EQ(volume->GetMipCount(), 3);
    EXPECT_EQ(volume->GetImageData().size(), 292u);

    // The same bytes are not an array's: four elements of 64 + 16 + 4 bytes.
    Texture2DArray* array = Load<Texture2DArray>(volumeFile, log);
    EXPECT_NE(log.find("image data size does not match"), std::string::npos) << log;
    EXPECT_TRUE(array->GetImageData().empty());
    // The pointer is reused for the sound array below, so the refused one has to go first.
    DestroySingleObject(array);
    LayersFile arrayFile;
    // The payload grows to 336 bytes while dataSize stays at 292, yet the file is expected to
    // load.
    arrayFile.image.assign(4 * 84, 1);
    array = Load<Texture2DArray>(arrayFile, log);
    EXPECT_EQ(log, "");
    EXPECT_EQ(array->GetImageData().size(), 336u);
    // A volume's chain runs to the largest of its three sides.
    LayersFile deep;
    // With sides 1 x 1 x 4 only the depth shrinks: 4, 2, 1 slices of 4 bytes, so 16 + 8 + 4 = 28
    // bytes. The file claims nine levels and the loaded volume is expected to have three.
    deep.width = deep.height = 1;
    deep.depth = 4;
    deep.mipCount = 9;
    deep.image.assign(4 * 4 + 2 * 4 + 4, 0);
    Texture3D* tall = Load<Texture3D>(deep, log);
    EXPECT_EQ(log, "");
    EXPECT_EQ(tall->GetMipCount(), 3);
    DestroySingleObject(volume);
    DestroySingleObject(array);
    DestroySingleObject(tall);
}

TEST(TextureLayers, DamagedFilesAreRefusedWithTheirMessageAndLeaveAnEmptyTexture)
{
    EnsureObjectModelForTests();
    struct Case
    {
        const char* name;
        std::function<void(LayersFile&)> damage;
        const char* message;
    };
    // Each entry changes a fresh file in one respect. In the last one the sides are positive, but
    // 16384 * 16384 * 16384 * 4 is 2^44 bytes, which would wrap to 0 in 32 bits, so the size has
    // to be worked out in a wider type.
    const Case cases[] = {
        {"negative depth", [](LayersFile& f) { f.depth = -1; }, "out of range width / height / depth"},
        {"zero width", [](LayersFile& f) { f.width = 0; }, "out of range width / height / depth"},
        {"unknown format", [](LayersFile& f) { f.format = 99; }, "TextureFormat is invalid!"},
        {"compressed volume", [](LayersFile& f) { f.format = 10; },
         "3D textures cannot use a compressed format"},
        {"short data", [](LayersFile& f) { f.image.resize(291); }, "image data size does not match"},
        {"lying data size", [](LayersFile& f) { f.dataSize = 4; }, ""}, // recomputed, not trusted
        {"overflowing product",
         [](LayersFile& f)
         {
             f.width = f.height = f.depth = 16384;
             f.mipCount = 1;
         },
         "Texture is too large"},
    };
    for (const Case& c : cases)
    {
        LayersFile file;
        c.damage(file);
        std::string log;
        Texture3D* texture = Load<Texture3D>(file, log);
        // A case with message text must be refused, one without must load in full.
        if (*c.message)
        {
            EXPECT_NE(log.find(c.message), std::string::npos) << c.name << ": " << log;
            EXPECT_TRUE(texture->GetImageData().empty()) << c.name;
            // The dimensions must be reset along with the image, or the texture would describe
            // pixels it does not hold.
            EXPECT_EQ(texture->GetDataWidth(), 0) << c.name;
        }
        else
        {
            EXPECT_EQ(log, "") << c.name;
            EXPECT_EQ(texture->GetImageData().size(), 292u) << c.name;
        }
        DestroySingleObject(texture);
    }
}
