// The managed math structs are read and written by native code through plain pointers, so their
// layouts must be the native ones field for field.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/EulerConversion.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Tests/Runtime/Mono/MonoTestSupport.h"

namespace
{
// Looks a managed class up by name in the engine assembly; the tests treat a null result as a
// failure.
MonoClass* EngineClass(const char* name)
{
    return EnsureMonoForTests().GetMonoClassWithAssemblyName(name, "ZeltaEngine", "ZeltaEngine.dll");
}

// One managed field, paired with the byte offset that its native counterpart has inside the
// unboxed struct.
struct FieldCase
{
    const char* field;
    size_t nativeOffset;
};

// One managed struct with its native size and the fields to compare. Names differ in places, such
// as m_XMin for the native x, so each pair is spelled out in the table.
struct LayoutCase
{
    const char* managedClass;
    size_t nativeSize;
    std::vector<FieldCase> fields;
};

TEST(ManagedMathLayout, SizesAndOffsetsMatchTheNativeTypes)
{
    // The matrix offsets are written as numbers because its elements are stored column by column:
    // row r of column c sits at (c * 4 + r) * 4 bytes, so m10 is at 4, m01 at 16 and m23 at (12 +
    // 2) * 4 = 56. LayerMask is compared with a bare uint32_t, so its one field must start at 0.
    const LayoutCase cases[] = {
        {"Vector2", sizeof(Vector2f), {{"x", offsetof(Vector2f, x)}, {"y", offsetof(Vector2f, y)}}},
        {"Vector3",
         sizeof(Vector3f),
         {{"x", offsetof(Vector3f, x)}, {"y", offsetof(Vector3f, y)}, {"z", offsetof(Vector3f, z)}}},
        {"Vector4", sizeof(Vector4f), {{"x", offsetof(Vector4f, x)}, {"w", offsetof(Vector4f, w)}}},
        {"Quaternion",
         sizeof(Quaternionf),
         {{"x", offsetof(Quaternionf, x)},
          {"y", offsetof(Quaternionf, y)},
          {"z", offsetof(Quaternionf, z)},
          {"w", offsetof(Quaternionf, w)}}},
        {"Matrix4x4",
         sizeof(Matrix4x4f),
         {{"m00", 0}, {"m10", 4}, {"m30", 12}, {"m01", 16}, {"m23", 56}, {"m33", 60}}},
        {"Color",
         sizeof(ColorRGBAf),
         {{"r", offsetof(ColorRGBAf, r)},
          {"g", offsetof(ColorRGBAf, g)},
          {"b", offsetof(ColorRGBAf, b)},
          {"a", offsetof(ColorRGBAf, a)}}},
        {"Color32",
         sizeof(ColorRGBA32),
         {{"r", offsetof(ColorRGBA32, r)},
          {"g", offsetof(ColorRGBA32, g)},
          {"b", offsetof(ColorRGBA32, b)},
          {"a", offsetof(ColorRGBA32, a)}}},
        {"Rect",
         sizeof(Rectf),
         {{"m_XMin", offsetof(Rectf, x)},
          {"m_YMin", offsetof(Rectf, y)},
          {"m_Width", offsetof(Rectf, width)},
          {"m_Height", offsetof(Rectf, height)}}},
        {"Bounds",
         sizeof(AABB),
         {{"m_Center", offsetof(AABB, m_Center)}, {"m_Extents", offsetof(AABB, m_Extent)}}},
        {"LayerMask", sizeof(uint32_t), {{"m_Mask", 0}}},
    };
    for (const LayoutCase& c : cases)
    {
        SCOPED_TRACE(c.managedClass);
        MonoClass* klass = EngineClass(c.managedClass);
        // An ASSERT, since the size and field queries below need a real class.
        ASSERT_NE(klass, nullptr);
        uint32_t alignment = 0;
        // The value size is that of the unboxed struct, without an object header, so it compares
        // directly with sizeof. The alignment is an output the call asks for and is not compared.
        EXPECT_EQ(size_t(mono_class_value_size(klass, &alignment)), c.nativeSize);
        for (const FieldCase& f : c.fields)
        {
            // On a 64-bit build the header is two pointers, 16 bytes, so Vector3's z is reported
            // at 24 and becomes 8 after the subtraction.
            MonoClassField* field = mono_class_get_field_from_name(klass, f.field);
            ASSERT_NE(field, nullptr) << f.field;
            // Field offsets of a value type count the boxed object's header.
            EXPECT_EQ(size_t(mono_field_get_offset(field)) - sizeof(MonoObject), f.nativeOffset) << f.field;
        }
    }
}

// Copies the bytes of a boxed struct into a native value, so the result does not depend on the box
// staying alive. It reads sizeof(T) bytes, which is right as long as the managed struct has the
// same size and layout, the very thing the test above checks.
template <class T>
T Unboxed(MonoObject* boxed)
{
    T value;
    // EXPECT_NE records a failure and carries on, so the null check after it is still needed to
    // keep the unboxing from running on null.
    EXPECT_NE(boxed, nullptr);
    if (boxed != nullptr)
        std::memcpy(&value, mono_object_unbox(boxed), sizeof(T));
    return value;
}

// Calls a static fixture method with one struct, passed by address. The call is made before
// returning, while the caller's value is still alive. The parameter count is used to find the
// method.
template <class T>
MonoObject* CallWith(const char* method, T& value, int parameters = 1)
{
    ScriptingInvocation call(FixtureMethod("MathRoundTrip", method, parameters));
    call.AddStruct(&value);
    return call.Invoke();
}

TEST(ManagedMathLayout, NativeValuesRoundTripThroughManagedCode)
{
    EnsureMonoForTests();
    // Sixteen different values, 1 to 16, so that any element landing in the wrong place changes
    // the result.
    Matrix4x4f matrix;
    for (int i = 0; i < 16; ++i)
        matrix[i] = float(i + 1);
    const Matrix4x4f transposed = Unboxed<Matrix4x4f>(CallWith("Transpose", matrix));
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(transposed.Get(row, column), matrix.Get(column, row)) << row << "," << column;

    // Built by hand because CallWith passes a single struct, while this method also takes the row
    // index.
    ScriptingInvocation rowCall(FixtureMethod("MathRoundTrip", "MatrixRow", 2));
    rowCall.AddStruct(&matrix);
    rowCall.AddInt(1);
    const Vector4f row = Unboxed<Vector4f>(rowCall.Invoke());
    // Row 1 runs across the columns, so its ends are elements (1, 0) and (1, 3); a mix-up of rows
    // and columns would return other numbers.
    EXPECT_EQ(row.x, matrix.Get(1, 0));
    EXPECT_EQ(row.w, matrix.Get(1, 3));

    // The next few calls have managed code reverse the components. A plain echo would pass even if
    // both sides disagreed on which field is which, whereas a reversal has to address each field
    // by its name.
    Vector2f v2(1.0f, 2.0f);
    const Vector2f swapped = Unboxed<Vector2f>(CallWith("Swap", v2));
    EXPECT_EQ(swapped.x, 2.0f);
    EXPECT_EQ(swapped.y, 1.0f);

    Vector4f v4(1.0f, 2.0f, 3.0f, 4.0f);
    const Vector4f reversed = Unboxed<Vector4f>(CallWith("ReverseVector4", v4));
    EXPECT_EQ(reversed.x, 4.0f);
    EXPECT_EQ(reversed.w, 1.0f);

    ColorRGBAf color(0.1f, 0.2f, 0.3f, 0.4f);
    const ColorRGBAf reversedColor = Unboxed<ColorRGBAf>(CallWith("ReverseColor", color));
    EXPECT_EQ(reversedColor.r, 0.4f);
    EXPECT_EQ(reversedColor.a, 0.1f);

    ColorRGBA32 color32(1, 2, 3, 4);
    const ColorRGBA32 reversed32 = Unboxed<ColorRGBA32>(CallWith("ReverseColor32", color32));
    EXPECT_EQ(reversed32.r, 4);
    EXPECT_EQ(reversed32.a, 1);

    // The managed side returns the edges, so the size is added to the position: 1 + 10 = 11 and 2
    // + 20 = 22. Reading the last two numbers as a maximum corner would give 10 and 20.
    Rectf rect(1.0f, 2.0f, 10.0f, 20.0f);
    const Vector4f edges = Unboxed<Vector4f>(CallWith("Edges", rect));
    EXPECT_EQ(edges.x, 1.0f);
    EXPECT_EQ(edges.y, 2.0f);
    EXPECT_EQ(edges.z, 11.0f);
    EXPECT_EQ(edges.w, 22.0f);

    AABB box(Vector3f(1.0f, 1.0f, 1.0f), Vector3f(1.0f, 1.0f, 1.0f));
    const AABB grown = Unboxed<AABB>(CallWith("Grow", box));
    // Minimum and maximum are each worked out from centre and half-size together, so a wrong value
    // in either field shows up here.
    EXPECT_EQ(grown.GetMin().x, 0.0f);
    EXPECT_EQ(grown.GetMax().z, 3.0f);

    // The expected result is twice the mask, which moves bit 30 into the sign bit. The comparison
    // is therefore made on the signed 32-bit value.
    uint32_t mask = 0x40000001u;
    ScriptingInvocation maskCall(FixtureMethod("MathRoundTrip", "Mask", 1));
    maskCall.AddStruct(&mask);
    EXPECT_EQ(maskCall.InvokeInt(), int32_t(0x80000002u));
}

TEST(ManagedMathLayout, RotationsAgreeWithTheEngineToTheBit)
{
    EnsureMonoForTests();
    // Both rotations are normalised first, so that rotating and multiplying work on unit
    // quaternions.
    const Quaternionf a = Normalize(Quaternionf(0.1f, 0.7f, -0.3f, 0.6f));
    Quaternionf b = Normalize(Quaternionf(-0.5f, 0.2f, 0.4f, 0.7f));
    Vector3f v(1.5f, -2.0f, 0.25f);

    ScriptingInvocation rotate(FixtureMethod("MathRoundTrip", "Rotate", 2));
    // AddStruct is handed a mutable copy, and a itself stays const for the native calculation it
    // is compared with.
    Quaternionf aCopy = a;
    rotate.AddStruct(&aCopy);
    rotate.AddStruct(&v);
    const Vector3f rotated = Unboxed<Vector3f>(rotate.Invoke());
    const Vector3f expected = RotateVectorByQuat(a, v);
    // Comparing bytes is stricter than comparing floats: it also tells 0 from -0, so the managed
    // formula has to round just as the native one does.
    EXPECT_EQ(std::memcmp(&rotated, &expected, sizeof(Vector3f)), 0);

    ScriptingInvocation multiply(FixtureMethod("MathRoundTrip", "Multiply", 2));
    multiply.AddStruct(&aCopy);
    multiply.AddStruct(&b);
    const Quaternionf product = Unboxed<Quaternionf>(multiply.Invoke());
    // Operand order matters, since quaternion multiplication is not commutative; a is the left one
    // on both sides.
    const Quaternionf expectedProduct = a * b;
    EXPECT_EQ(std::memcmp(&product, &expectedProduct, sizeof(Quaternionf)), 0);

    ScriptingInvocation euler(FixtureMethod("MathRoundTrip", "Euler", 3));
    euler.AddFloat(30.0f);
    euler.AddFloat(45.0f);
    euler.AddFloat(60.0f);
    const Quaternionf fromEuler = Unboxed<Quaternionf>(euler.Invoke());
    // Managed code takes degrees and the native function radians, hence the factor of about
    // 0.0174533, which turns 30 into roughly 0.5236. Both must apply the axes in the same ZXY
    // order. The results are compared with a tolerance here, not byte for byte.
    const Quaternionf expectedEuler = EulerToQuaternion(
        Vector3f(30.0f, 45.0f, 60.0f) * (3.14159265358979f * 2.0f / 360.0f), math::kOrderZXY);
    EXPECT_NEAR(fromEuler.x, expectedEuler.x, 1e-6f);
    EXPECT_NEAR(fromEuler.w, expectedEuler.w, 1e-6f);

    Quaternionf eulerCopy = fromEuler;
    // Goes back from the quaternion to degrees. An x angle of 30 is well away from 90, where a ZXY
    // order has no single answer, so the original three angles come back.
    const Vector3f degrees = Unboxed<Vector3f>(CallWith("EulerAngles", eulerCopy));
    EXPECT_NEAR(degrees.x, 30.0f, 1e-3f);
    EXPECT_NEAR(degrees.y, 45.0f, 1e-3f);
    EXPECT_NEAR(degrees.z, 60.0f, 1e-3f);
}
} // namespace
