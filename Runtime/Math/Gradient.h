#pragma once
// A colour gradient as it is stored: up to eight colour keys and eight alpha keys sharing eight
// packed colour slots (slot i holds colour key i's red, green and blue and alpha key i's alpha), the
// key times as 16-bit fractions of 0 .. 1, the blend mode and the two key counts. Evaluation comes
// with the renderers that use it.
#include <cstdint>

#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/ColorRGBAf.h"

class Gradient
{
public:
    static constexpr int kMaxKeys = 8;
    enum Mode : int32_t
    {
        kModeBlend = 0,
        kModeFixed = 1,
    };
    struct ColorKey
    {
        ColorRGBAf color;
        float time;
    };
    struct AlphaKey
    {
        float alpha;
        float time;
    };

    static const char* GetTypeString() { return "Gradient"; }

    Gradient();

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kKeyNames[kMaxKeys] = {"key0", "key1", "key2", "key3",
                                                        "key4", "key5", "key6", "key7"};
        static const char* const kColorTimeNames[kMaxKeys] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                              "ctime4", "ctime5", "ctime6", "ctime7"};
        static const char* const kAlphaTimeNames[kMaxKeys] = {"atime0", "atime1", "atime2", "atime3",
                                                              "atime4", "atime5", "atime6", "atime7"};
        for (int i = 0; i < kMaxKeys; ++i)
            transfer.Transfer(m_Keys[i], kKeyNames[i]);
        for (int i = 0; i < kMaxKeys; ++i)
            transfer.Transfer(m_ColorTimes[i], kColorTimeNames[i]);
        for (int i = 0; i < kMaxKeys; ++i)
            transfer.Transfer(m_AlphaTimes[i], kAlphaTimeNames[i]);
        transfer.Transfer(m_Mode, "m_Mode");
        transfer.Transfer(m_NumColorKeys, "m_NumColorKeys");
        transfer.Transfer(m_NumAlphaKeys, "m_NumAlphaKeys");
        transfer.Align();
        // Counts above the slots would index past them once evaluated.
        if (m_NumColorKeys > kMaxKeys)
            m_NumColorKeys = kMaxKeys;
        if (m_NumAlphaKeys > kMaxKeys)
            m_NumAlphaKeys = kMaxKeys;
    }

    // At most kMaxKeys keys are taken; they are sorted by time, and fewer than two become two keys of
    // the first key's colour at times 0 and 1 (none: white, opaque).
    void SetColorKeys(const ColorKey* keys, int count);
    void SetAlphaKeys(const AlphaKey* keys, int count);
    ColorKey GetColorKey(int index) const;
    AlphaKey GetAlphaKey(int index) const;
    void SetConstantColor(const ColorRGBA32& color);

    int GetNumColorKeys() const { return m_NumColorKeys; }
    int GetNumAlphaKeys() const { return m_NumAlphaKeys; }
    int32_t GetMode() const { return m_Mode; }
    void SetMode(int32_t mode) { m_Mode = mode; }
    const ColorRGBA32& GetSlot(int index) const { return m_Keys[index]; }
    uint16_t GetColorTime(int index) const { return m_ColorTimes[index]; }
    uint16_t GetAlphaTime(int index) const { return m_AlphaTimes[index]; }

private:
    ColorRGBA32 m_Keys[kMaxKeys];
    uint16_t m_ColorTimes[kMaxKeys];
    uint16_t m_AlphaTimes[kMaxKeys];
    int32_t m_Mode = kModeBlend;
    uint8_t m_NumColorKeys = 2;
    uint8_t m_NumAlphaKeys = 2;
};
