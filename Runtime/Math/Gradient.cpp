/*
 * Converts between floating-point keys and the packed slots. Both setters take the same path:
 * limit the count, quantise, sort by time, then pad to at least two keys. Colour and alpha keys
 * share slots but are sorted independently, so each setter touches only its own channels and
 * times.
 */
#include "Runtime/Math/Gradient.h"

#include <cmath>
#include <utility>

#include "Runtime/Math/MathUtility.h"

namespace
{
// Rounds to the nearest step, so a time may come back slightly changed: 0.5 becomes 32768, which
// FractionToTime returns as about 0.500008.
uint16_t TimeToFraction(float time)
{
    return uint16_t(std::lround(clamp01(time) * 65535.0f));
}

float FractionToTime(uint16_t fraction)
{
    return fraction / 65535.0f;
}

uint8_t ChannelToByte(float channel)
{
    return uint8_t(std::lround(clamp01(channel) * 255.0f));
}

// Few keys: an exchange sort that steps back after each swap keeps equal times in their order.
template <class Swap>
void SortByTime(uint16_t* times, int count, Swap&& swap)
{
    for (int i = 0; i + 1 < count;)
    {
        // Strictly greater, so equal times never swap. Times 30, 20, 10 pass through 20, 30, 10
        // and 20, 10, 30 to 10, 20, 30.
        if (times[i] > times[i + 1])
        {
            std::swap(times[i], times[i + 1]);
            swap(i, i + 1);
            // The smaller time just moved down may also belong before its new predecessor, so that
            // pair is compared next.
            i = i >= 1 ? i - 1 : 0;
        }
        else
            ++i;
    }
}
} // namespace

// Starts as opaque white from time 0 to 1. The unused slots are zeroed because Transfer writes all
// eight, whatever the counts say.
Gradient::Gradient()
{
    for (int i = 0; i < kMaxKeys; ++i)
    {
        m_Keys[i] = ColorRGBA32(0, 0, 0, 0);
        m_ColorTimes[i] = 0;
        m_AlphaTimes[i] = 0;
    }
    m_Keys[0] = m_Keys[1] = ColorRGBA32(255, 255, 255, 255);
    m_ColorTimes[1] = m_AlphaTimes[1] = 65535;
}

void Gradient::SetColorKeys(const ColorKey* keys, int count)
{
    count = keys != nullptr ? clamp(count, 0, int(kMaxKeys)) : 0;
    for (int i = 0; i < count; ++i)
    {
        m_Keys[i].r = ChannelToByte(keys[i].color.r);
        m_Keys[i].g = ChannelToByte(keys[i].color.g);
        m_Keys[i].b = ChannelToByte(keys[i].color.b);
        m_ColorTimes[i] = TimeToFraction(keys[i].time);
    }
    m_NumColorKeys = uint8_t(count);
    SortByTime(m_ColorTimes, count,
               [this](int a, int b)
               {
                   // Alpha stays put, as it belongs to the alpha key with this index.
                   std::swap(m_Keys[a].r, m_Keys[b].r);
                   std::swap(m_Keys[a].g, m_Keys[b].g);
                   std::swap(m_Keys[a].b, m_Keys[b].b);
               });
    // A single key loses its own time: red at 0.3 becomes red at both 0 and 1.
    if (count < 2)
    {
        if (count == 0)
            m_Keys[0].r = m_Keys[0].g = m_Keys[0].b = 255;
        m_NumColorKeys = 2;
        m_Keys[1].r = m_Keys[0].r;
        m_Keys[1].g = m_Keys[0].g;
        m_Keys[1].b = m_Keys[0].b;
        m_ColorTimes[0] = 0;
        m_ColorTimes[1] = 65535;
    }
}

void Gradient::SetAlphaKeys(const AlphaKey* keys, int count)
{
    count = keys != nullptr ? clamp(count, 0, int(kMaxKeys)) : 0;
    for (int i = 0; i < count; ++i)
    {
        m_Keys[i].a = ChannelToByte(keys[i].alpha);
        m_AlphaTimes[i] = TimeToFraction(keys[i].time);
    }
    m_NumAlphaKeys = uint8_t(count);
    SortByTime(m_AlphaTimes, count, [this](int a, int b) { std::swap(m_Keys[a].a, m_Keys[b].a); });
    if (count < 2)
    {
        if (count == 0)
            m_Keys[0].a = 255;
        m_NumAlphaKeys = 2;
        m_Keys[1].a = m_Keys[0].a;
        m_AlphaTimes[0] = 0;
        m_AlphaTimes[1] = 65535;
    }
}

// The index is not checked. Alpha is reported as 1 because the slot's alpha belongs to an alpha
// key.
Gradient::ColorKey Gradient::GetColorKey(int index) const
{
    const ColorRGBAf color = m_Keys[index].ToColorRGBAf();
    return ColorKey{ColorRGBAf(color.r, color.g, color.b, 1.0f), FractionToTime(m_ColorTimes[index])};
}

Gradient::AlphaKey Gradient::GetAlphaKey(int index) const
{
    return AlphaKey{m_Keys[index].a / 255.0f, FractionToTime(m_AlphaTimes[index])};
}

// Changes slot 0 and the counts only; the key times, the mode and the other slots keep their
// values.
void Gradient::SetConstantColor(const ColorRGBA32& color)
{
    m_Keys[0] = color;
    m_NumColorKeys = 1;
    m_NumAlphaKeys = 1;
}
