#pragma once
// Forward declarations of the math value types, for headers that only pass them by reference.

class Vector2f;
class Vector3f;
class Vector4f;
class Quaternionf;
class Matrix3x3f;
class Matrix4x4f;
class AABB;
class ColorRGBAf;
class ColorRGBA32;
template <class T>
class RectT;
typedef RectT<float> Rectf;
typedef RectT<int> RectInt;

namespace math
{
enum RotationOrder : int;
}
