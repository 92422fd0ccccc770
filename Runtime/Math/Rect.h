/*
 * Holds a rectangle as its minimum corner plus a size and derives the maximum edges by addition.
 * Writing x or y directly therefore moves the whole rectangle, while writing width or height moves
 * only the maximum edge.
 */
#pragma once
// Rectangle as position and size; serialized as "x", "y", "width", "height".
#include "Runtime/Math/MathFwd.h"
#include "Runtime/Math/Vector2.h"

template <class T>
class RectT
{
public:
    T x, y, width, height;

    constexpr RectT() : x(0), y(0), width(0), height(0) {}
    constexpr RectT(T inX, T inY, T inWidth, T inHeight) : x(inX), y(inY), width(inWidth), height(inHeight) {}

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
    }

    constexpr T GetXMin() const { return x; }
    constexpr T GetYMin() const { return y; }
    constexpr T GetXMax() const { return x + width; }
    constexpr T GetYMax() const { return y + height; }
    constexpr T GetWidth() const { return width; }
    constexpr T GetHeight() const { return height; }
    // A zero or negative size in either direction counts as empty, and Contains then accepts no
    // point.
    constexpr bool IsEmpty() const { return width <= 0 || height <= 0; }

    // The edges are not sorted: xMin 5 with xMax 2 stores a width of -3, which IsEmpty reports as
    // empty.
    void SetMinMax(T xMin, T yMin, T xMax, T yMax)
    {
        x = xMin;
        y = yMin;
        width = xMax - xMin;
        height = yMax - yMin;
    }

    // Half-open: the minimum edges are inside, the maximum edges are not.
    constexpr bool Contains(T px, T py) const
    {
        return px >= x && px < x + width && py >= y && py < y + height;
    }

    constexpr bool operator==(const RectT& r) const
    {
        return x == r.x && y == r.y && width == r.width && height == r.height;
    }
    constexpr bool operator!=(const RectT& r) const { return !(*this == r); }
};

// For x 10, y 20, width 4 and height 6 the centre is (12, 23).
inline Vector2f GetCenter(const Rectf& rect)
{
    return Vector2f(rect.x + rect.width * 0.5f, rect.y + rect.height * 0.5f);
}
