#pragma once
// Turning quads and triangle strips into triangle lists for devices that draw only lists.
#include <cstddef>
#include <cstdint>
#include <vector>

// Indices a list of `quadIndexCount` quad indices becomes: 6 for each whole quad (a trailing
// incomplete quad is dropped).
inline size_t QuadTriangleIndexCount(size_t quadIndexCount)
{
    return quadIndexCount / 4 * 6;
}

// Each quad (a, b, c, d) becomes (a, b, c) and (a, c, d). Without `src` the quads are the implicit
// 0, 1, 2, ... vertices. `dst` holds QuadTriangleIndexCount(indexCount) indices; returns that count.
size_t TranslateQuadIndexBufferToTriangleList(uint16_t* dst, const uint16_t* src, size_t indexCount);

// Appends the triangles of a strip, keeping each triangle's winding and dropping degenerate ones.
void AppendStripAsTriangles(std::vector<uint16_t>& dst, const uint16_t* src, size_t indexCount);
