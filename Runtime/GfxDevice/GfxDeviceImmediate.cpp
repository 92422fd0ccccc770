// The device's immediate-mode entry points and the two built-in shapes.
#include <cmath>

#include "Runtime/GfxDevice/DrawImmediate.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"

// Passes immediate-mode calls on to m_Immediate and builds a cube or a sphere-like solid out of
// those same calls. A primitive is opened with ImmediateBegin, fed through ImmediateVertex and
// closed with ImmediateEnd; the vertex and end calls also hand over the device itself.
// ImmediateShape issues its own begin and end, and sends positions only.
void GfxDevice::ImmediateVertex(float x, float y, float z)
{
    m_Immediate->Vertex(*this, x, y, z);
}
void GfxDevice::ImmediateNormal(float x, float y, float z)
{
    m_Immediate->Normal(x, y, z);
}
void GfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    m_Immediate->Color(r, g, b, a);
}
void GfxDevice::ImmediateTexCoordAll(float x, float y, float z)
{
    m_Immediate->TexCoordAll(x, y, z);
}
void GfxDevice::ImmediateTexCoord(int unit, float x, float y, float z)
{
    m_Immediate->TexCoord(unit, x, y, z);
}
void GfxDevice::ImmediateBegin(GfxPrimitiveType type, const ChannelAssigns* channels)
{
    m_Immediate->Begin(type, channels);
}
void GfxDevice::ImmediateEnd()
{
    m_Immediate->End(*this);
}

void GfxDevice::ImmediateShape(float x, float y, float z, float scale, ImmediateShapeType shape)
{
    if (shape == kImmediateShapeCube)
    {
        // Six faces of four corners, each face wound the same way seen from outside.
        static const int kFaces[6][4][3] = {
            {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},
            {{-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}},
            {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},
            {{-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}},
            {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
            {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
        };
        // Corners lie at plus or minus scale from the centre, so scale is half the edge: x = 2
        // with scale 0.5 spans 1.5 to 2.5. The six faces send 24 vertices.
        ImmediateBegin(kPrimitiveQuads);
        for (const auto& face : kFaces)
            for (const auto& c : face)
                ImmediateVertex(x + c[0] * scale, y + c[1] * scale, z + c[2] * scale);
        ImmediateEnd();
        return;
    }
    if (shape == kImmediateShapeSphere)
    {
        // An icosahedron: twelve corners on the unit sphere, twenty faces.
        const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
        const float n = 1.0f / std::sqrt(1.0f + t * t);
        const float c[12][3] = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                                {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
        static const int kTris[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                         {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                         {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                         {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
        // The table's corners are sqrt(1 + t * t), about 1.902, from the centre; n brings that to
        // 1, so the corners end up 1.258408 * scale away. At that distance the flat faces just
        // touch a sphere of radius scale from outside.
        const float s = scale * 1.258408f * n;
        ImmediateBegin(kPrimitiveTriangles);
        // There is no index list in immediate mode, so shared corners are sent again for each
        // triangle: 60 vertices for 20 faces.
        for (const auto& tri : kTris)
            for (int i : tri)
                ImmediateVertex(x + c[i][0] * s, y + c[i][1] * s, z + c[i][2] * s);
        ImmediateEnd();
        return;
    }
    ErrorString("Unknown ImmediateShape");
}
