/*
 * Rewrites quads into a caller-sized array and strips onto the end of a vector; both handle only
 * index values and never look at vertices.
 */
#include "Runtime/Graphics/Mesh/MeshIndexConversion.h"

size_t TranslateQuadIndexBufferToTriangleList(uint16_t* dst, const uint16_t* src, size_t indexCount)
{
    const size_t quads = indexCount / 4;
    for (size_t q = 0; q < quads; ++q)
    {
        uint16_t v[4];
        for (int k = 0; k < 4; ++k)
            v[k] = src ? src[q * 4 + k] : uint16_t(q * 4 + k);
        uint16_t* out = dst + q * 6;
        out[0] = v[0];
        out[1] = v[1];
        out[2] = v[2];
        out[3] = v[0];
        out[4] = v[2];
        out[5] = v[3];
    }
    return quads * 6;
}

void AppendStripAsTriangles(std::vector<uint16_t>& dst, const uint16_t* src, size_t indexCount)
{
    // Strip 0, 1, 2, 3 gives (0, 1, 2), then (2, 1, 3). Winding follows the position i, so
    // skipping a degenerate triangle does not flip later ones.
    for (size_t i = 2; i < indexCount; ++i)
    {
        const uint16_t a = src[i - 2], b = src[i - 1], c = src[i];
        if (a == b || b == c || a == c)
            continue;
        // Every second triangle of a strip runs the other way round.
        if ((i & 1) == 0)
            dst.insert(dst.end(), {a, b, c});
        else
            dst.insert(dst.end(), {b, a, c});
    }
}
