/*
 * Builds the expected bytes of settings records by hand, so that tests can compare them with what
 * the engine writes or feed them to its reader. One small builder appends values in call order,
 * and a function for each record strings those calls together. The order of the calls and the
 * places where padding is requested are therefore the layout itself: moving one shifts everything
 * after it. Values that tests vary come in through structs or arguments, and the rest are
 * constants inside the functions.
 */
#pragma once
// The settings records written field by field from the tables of the record layouts, independently
// of the engine's Transfer functions: each value at its width, strings as a count and bytes, and
// the padding where the layout aligns. Each builder takes the values to write, defaulting to the
// defaults of the tables.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Appends values to one byte buffer. The writing methods return the builder itself, so a run of
// calls reads in the order of the record.
class RecordBytes
{
public:
    // Copies the four bytes as they lie in memory, so the record has the byte order of the machine
    // running the test.
    RecordBytes& Int(int32_t value) { return Raw(&value, 4); }
    RecordBytes& UInt(uint32_t value) { return Raw(&value, 4); }
    RecordBytes& Float(float value) { return Raw(&value, 4); }
    // Takes a single byte and adds no padding. Neighbouring flags are packed together until the
    // caller asks for Align.
    RecordBytes& Bool(bool value)
    {
        const uint8_t byte = value ? 1 : 0;
        return Raw(&byte, 1);
    }
    RecordBytes& Byte(uint8_t value) { return Raw(&value, 1); }
    // Pads with zeros up to a multiple of four, counted from the start of the record: 5 bytes grow
    // to 8, and 8 stay 8. A second call in a row therefore adds nothing.
    RecordBytes& Align()
    {
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
        return *this;
    }
    // The count is the text length without padding. Starting at a multiple of four, "1.0" takes 4
    // + 3 + 1 = 8 bytes, and an empty string takes just the 4 of its count.
    RecordBytes& String(const std::string& text)
    {
        Int(int32_t(text.size()));
        Raw(text.data(), text.size());
        return Align();
    }
    // A null reference: file 0, path 0.
    RecordBytes& NullPPtr()
    {
        Int(0);
        const int64_t path = 0;
        // The path follows the file index with no gap, so a reference takes 12 bytes wherever it
        // starts.
        return Raw(&path, 8);
    }
    RecordBytes& Floats(std::initializer_list<float> values)
    {
        for (float value : values)
            Float(value);
        return *this;
    }
    RecordBytes& Bools(std::initializer_list<bool> values)
    {
        for (bool value : values)
            Bool(value);
        return *this;
    }
    RecordBytes& Ints(std::initializer_list<int32_t> values)
    {
        for (int32_t value : values)
            Int(value);
        return *this;
    }
    // Each text brings its own count and padding. An empty list is nothing but a zero count.
    RecordBytes& StringList(const std::vector<std::string>& texts)
    {
        Int(int32_t(texts.size()));
        for (const std::string& text : texts)
            String(text);
        return *this;
    }
    RecordBytes& IntList(const std::vector<int32_t>& values)
    {
        Int(int32_t(values.size()));
        for (int32_t value : values)
            Int(value);
        return *this;
    }
    // Sixteen successive byte values, so that a shifted or swapped byte shows. They wrap past 255:
    // a seed of 250 gives 250 to 255 and then 0 to 9.
    RecordBytes& Hash(uint8_t seed)
    {
        for (int i = 0; i < 16; ++i)
            Byte(uint8_t(seed + i));
        return *this;
    }

    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    RecordBytes& Raw(const void* data, size_t size)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + size);
        return *this;
    }
    std::vector<uint8_t> m_Bytes;
};

// The player settings that a test may want to change. The other fields are constants in
// PlayerSettingsBytes, so varying one of those means adding a member here and using it there.
struct PlayerSettingsValues
{
    uint32_t guid[4] = {0, 0, 0, 0};
    int orientation = 4;
    std::string company;
    std::string product;
    bool showSplash = true;
    float splashOpacity = 1.0f;
    float landscapeAspect = 1.0f;
    int width = 1024;
    int height = 768;
    int colorSpace = 0;
    bool mobileMT = false;
    std::vector<int32_t> stackTraces = {1, 1, 1, 1, 1, 1};
    bool autorotate[4] = {true, true, true, true};
    bool runInBackground = false;
    bool submitAnalytics = true;
    bool gpuSkinning = false;
    int macFullscreenMode = 2;
    bool aspect16x9 = true;
    std::string bundleIdentifier = "com.Company.ProductName";
    std::string bundleVersion = "1.0";
    std::string cloudProjectId;
    bool cloudEnabled = false;
};

inline std::vector<uint8_t> PlayerSettingsBytes(const PlayerSettingsValues& v = PlayerSettingsValues())
{
    RecordBytes r;
    r.UInt(v.guid[0]).UInt(v.guid[1]).UInt(v.guid[2]).UInt(v.guid[3]); // productGUID
    // A lone flag followed by Align fills four bytes. The 16 bytes of the GUID are thus followed
    // by the flag at offset 16 and the orientation at 20.
    r.Bool(false).Align();                                             // AndroidProfiler
    r.Int(v.orientation);                                              // defaultScreenOrientation
    r.Int(2);                                                          // targetDevice
    r.Bool(false).Align();                                             // useOnDemandResources
    // The record is already at offset 36 after this integer, so the Align adds no bytes.
    r.Int(60).Align();                                                 // accelerometerFrequency
    r.String(v.company).String(v.product);
    r.NullPPtr();           // defaultCursor
    r.Floats({0.0f, 0.0f}); // cursorHotspot
    // The splash screen, inline.
    r.Floats({34.0f / 255.0f, 44.0f / 255.0f, 54.0f / 255.0f, 1.0f});
    r.Bool(v.showSplash).Bool(true).Align();
    r.Float(v.splashOpacity).Int(1).Int(1).Int(0).Align();
    r.Floats({1.0f, 1.0f, v.landscapeAspect, 1.0f});
    r.Floats({0.0f, 0.0f, 1.0f, 1.0f}).Floats({0.0f, 0.0f, 1.0f, 1.0f});
    r.Int(0); // m_SplashScreenLogos
    r.NullPPtr().NullPPtr().NullPPtr();
    r.NullPPtr(); // m_HolographicTrackingLossScreen
    r.Int(v.width).Int(v.height).Int(960).Int(600);
    r.Int(0);            // m_StereoRenderingPath
    r.Int(v.colorSpace); // m_ActiveColorSpace
    r.Bool(true).Bool(v.mobileMT).Align();
    r.IntList(v.stackTraces);
    r.Ints({-1, -1, -1, 0, 1});
    // This flag, the four rotation flags and the three on the next line make eight bytes, so the
    // Align that ends them adds nothing.
    r.Bool(true); // iosAllowHTTPDownload
    r.Bools({v.autorotate[0], v.autorotate[1], v.autorotate[2], v.autorotate[3]});
    r.Bool(true).Bool(true).Bool(false).Align(); // useOSAutorotation .. disableDepthAndStencilBuffers
    // From here to allowFullscreenSwitch the flags form one unbroken run of 21 bytes, padded to
    // 24. One flag too many would not alter the length, so a slip here shows in the values and not
    // in the size.
    r.Bool(true).Bool(true);                     // defaultIsFullScreen, defaultIsNativeResolution
    r.Bool(v.runInBackground);
    r.Bools({false, false, false}); // captureSingleScreen, muteOtherAudioSources, Prepare IOS
    r.Bool(v.submitAnalytics);
    r.Bools({true, false, false, false});                // usePlayerLog .. resizableWindow
    r.Bool(false);                                       // reserved
    r.Bool(v.gpuSkinning).Bool(false);                   // gpuSkinning, graphicsJobs
    r.Bools({false, false, false, false, false, false}); // xbox .. visibleInBackground
    r.Bool(true).Align();                                // allowFullscreenSwitch
    r.Int(0).Int(v.macFullscreenMode).Int(1).Int(1).Align();
    r.UInt(0);
    // Each of these three flags is padded separately, so they take 12 bytes and not 4.
    r.Bool(false).Align().Bool(false).Align().Bool(false).Align();
    r.Bools({false, true, false, false, false}).Align(); // n3ds .. ignoreAlphaClear
    r.Ints({0, 0, 1, 0, 0});
    r.Bool(true).Align(); // psp2AcquireBGM
    r.Int(0).Int(1);
    r.Bools({false, false, false, false, false, true}).Align(); // wiiU .. wiiUAllowScreenCapture
    r.Int(0);                                                   // wiiUControllerCount
    r.Bools({true, true, true, v.aspect16x9, true}).Align();
    r.String(v.bundleIdentifier).String(v.bundleVersion);
    r.Int(0); // preloadedAssets
    r.Int(0); // metroInputSource
    r.Bool(true).Bool(false).Align();
    r.Bool(false).Align();         // protectGraphicsMemory
    r.Bool(false).Align().Align(); // useHDRDisplay
    r.String(v.cloudProjectId).String("").String("");
    // No Align follows the last flag, so the record ends one byte past a multiple of four.
    r.Bool(v.cloudEnabled);
    return r.Bytes();
}

// The build settings that a test may want to change. The other flags and the empty lists are
// constants in BuildSettingsBytes.
struct BuildSettingsValues
{
    std::vector<std::string> scenes;
    std::vector<std::string> plugins;
    bool hasShadows = true;
    bool usesOnMouseEvents = true;
    std::string version = "1.6.0";
    std::string authToken;
    // (class identifier, first byte of its hash)
    std::vector<std::pair<int32_t, uint8_t>> classHashes;
    std::vector<int32_t> graphicsAPIs;
};

inline std::vector<uint8_t> BuildSettingsBytes(const BuildSettingsValues& v = BuildSettingsValues())
{
    RecordBytes r;
    r.StringList(v.scenes).StringList(v.plugins).StringList({});
    // From here to the Align there are 6 + 3 + 1 + 4 = 14 flags, padded to 16 bytes before the
    // version string.
    r.Bools({false, false, false, false, false, false});
    r.Bool(v.hasShadows).Bool(true).Bool(true);
    r.Bool(false);
    r.Bool(true).Bool(true).Bool(v.usesOnMouseEvents).Bool(false).Align();
    r.String(v.version).String(v.authToken);
    // A count followed by entries of 20 bytes, a 4-byte class identifier and a 16-byte hash, with
    // no padding needed between them.
    r.Int(int32_t(v.classHashes.size()));
    for (const auto& entry : v.classHashes)
        r.Int(entry.first).Hash(entry.second);
    r.Int(0); // scriptHashes
    r.IntList(v.graphicsAPIs);
    return r.Bytes();
}

// One level as the quality table writes it: (name, pixel lights, vSync count, lod bias).
inline void QualityLevelBytes(RecordBytes& r, const std::string& name, int pixelLights, int shadows,
                              int resolution, int cascades, float distance, int blendWeights,
                              int textureQuality, int aniso, int aa, bool soft, bool vegetation, bool probes,
                              bool billboards, int vSync, float lodBias, int raycastBudget)
{
    // After its padded name a level takes 88 bytes: five integers, six floats, four integers, four
    // flags and six more 4-byte values. Values with no argument are the same for each level.
    r.String(name).Int(pixelLights).Int(shadows).Int(resolution).Int(1).Int(cascades);
    r.Float(distance).Float(3.0f).Float(1.0f / 3.0f).Floats({1.0f / 15.0f, 0.2f, 7.0f / 15.0f});
    r.Int(blendWeights).Int(textureQuality).Int(aniso).Int(aa);
    // Four flags fill exactly four bytes, so the Align adds nothing. A fifth flag would add four
    // bytes to the level.
    r.Bool(soft).Bool(vegetation).Bool(probes).Bool(billboards).Align();
    r.Int(vSync).Float(lodBias).Int(0).Int(raycastBudget).Int(2).Int(4).Align();
}

inline std::vector<uint8_t> DefaultQualitySettingsBytes()
{
    RecordBytes r;
    // The current level, 5, is the last of the six, and 6 is the count of levels that follow.
    // Adding or removing a level below means changing the count too.
    r.Int(5).Int(6);
    QualityLevelBytes(r, "Fastest", 0, 0, 0, 1, 15, 1, 1, 0, 0, false, false, false, false, 0, 0.3f, 4);
    QualityLevelBytes(r, "Fast", 0, 0, 0, 1, 20, 2, 0, 0, 0, false, false, false, false, 0, 0.4f, 16);
    QualityLevelBytes(r, "Simple", 1, 1, 0, 1, 20, 2, 0, 1, 0, false, false, false, false, 1, 0.7f, 64);
    QualityLevelBytes(r, "Good", 2, 2, 1, 2, 40, 2, 0, 1, 0, false, true, true, true, 1, 1.0f, 256);
    QualityLevelBytes(r, "Beautiful", 3, 2, 2, 2, 70, 4, 0, 2, 2, true, true, true, true, 1, 1.5f, 1024);
    QualityLevelBytes(r, "Fantastic", 4, 2, 2, 4, 150, 4, 0, 2, 2, true, true, true, true, 1, 2.0f, 4096);
    r.Int(0); // m_StrippedMaximumLODLevel
    return r.Bytes();
}

// The graphics settings with no shaders or materials assigned. The whole record comes to 128 + 8 +
// 12 + 24 = 172 bytes.
inline std::vector<uint8_t> DefaultGraphicsSettingsBytes()
{
    RecordBytes r;
    // Each round writes an integer and a null reference, 16 bytes, which makes 128 for the eight.
    for (int i = 0; i < 8; ++i)
        r.Int(1).NullPPtr();
    r.Int(0).Int(0); // always included, preloaded
    r.NullPPtr();    // m_SpritesDefaultMaterial
    // Each round writes an integer and one padded flag, 8 bytes.
    for (int i = 0; i < 3; ++i)
        r.Int(0).Bool(false).Align();
    return r.Bytes();
}

// Four floats in a row, 16 bytes with no padding. A test that wants another time scale has to pass
// the two values before it as well.
inline std::vector<uint8_t> TimeManagerBytes(float fixedStep = 0.02f, float maximum = 1.0f / 3.0f,
                                             float scale = 1.0f, float particle = 0.03f)
{
    RecordBytes r;
    r.Float(fixedStep).Float(maximum).Float(scale).Float(particle);
    return r.Bytes();
}
