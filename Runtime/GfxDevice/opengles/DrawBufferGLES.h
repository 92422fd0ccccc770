#pragma once
// A vertex or index buffer of the GLES device: its current pooled GL buffer and, for writes on
// devices that cannot map, a CPU staging copy.
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceResources.h"

class DataBufferGLES;

struct DrawBufferGLES : GfxBuffer
{
    DataBufferGLES* m_Data = nullptr;
    std::vector<uint8_t> m_Staging;
    size_t m_WriteOffset = 0;
    size_t m_WriteSize = 0;
    bool m_Writing = false;
    bool m_Mapped = false;
    int UsageIndex() const { return (m_Target == kGfxBufferTargetIndex ? 4 : 0) + int(m_Mode); }
    void SetDescription(GfxBufferTarget target, GfxBufferMode mode, GfxBufferLabel label, size_t size)
    {
        m_Target = target;
        m_Mode = mode;
        m_Label = label;
        m_Size = size;
    }
};
