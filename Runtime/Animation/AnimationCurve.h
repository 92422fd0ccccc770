#pragma once
// A keyframed curve as it is stored: keys sorted by time, the wrap codes before the first and after
// the last key, and the rotation order Euler curves are combined in. Scripts see the float curve as
// their AnimationCurve; evaluation comes with the animation system.
#include <cstdint>

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/RotationOrder.h"
#include "Runtime/Serialize/SerializeUtility.h"

// One key: its time in seconds, its value and the slopes into and out of it.
template <class T>
struct KeyframeTpl
{
    float time = 0.0f;
    T value{};
    T inSlope{};
    T outSlope{};

    static const char* GetTypeString() { return "Keyframe"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        TRANSFER(time);
        TRANSFER(value);
        TRANSFER(inSlope);
        TRANSFER(outSlope);
    }
};

// The internal wrap codes stored in "m_PreInfinity" and "m_PostInfinity".
enum CurveWrapCode : int32_t
{
    kCurveWrapPingPong = 0,
    kCurveWrapRepeat = 1,
    kCurveWrapClamp = 2,
    kCurveWrapDefault = 3,
};

template <class T>
class AnimationCurveTpl
{
public:
    using Keyframe = KeyframeTpl<T>;
    using KeyframeContainer = dynamic_array<Keyframe>;

    static const char* GetTypeString() { return "AnimationCurve"; }

    AnimationCurveTpl() : m_Curve(kMemAnimation) {}

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        TRANSFER(m_Curve);
        TRANSFER(m_PreInfinity);
        TRANSFER(m_PostInfinity);
        TRANSFER(m_RotationOrder);
    }

    KeyframeContainer& GetKeys() { return m_Curve; }
    const KeyframeContainer& GetKeys() const { return m_Curve; }
    int GetKeyCount() const { return int(m_Curve.size()); }

    int32_t GetPreInfinityCode() const { return m_PreInfinity; }
    int32_t GetPostInfinityCode() const { return m_PostInfinity; }
    void SetPreInfinityCode(int32_t code) { m_PreInfinity = code; }
    void SetPostInfinityCode(int32_t code) { m_PostInfinity = code; }
    int32_t GetRotationOrder() const { return m_RotationOrder; }
    void SetRotationOrder(int32_t order) { m_RotationOrder = order; }

private:
    KeyframeContainer m_Curve;
    int32_t m_PreInfinity = kCurveWrapClamp;
    int32_t m_PostInfinity = kCurveWrapClamp;
    int32_t m_RotationOrder = math::kOrderZeltaDefault;
};

using AnimationCurve = AnimationCurveTpl<float>;
using KeyframeFloat = KeyframeTpl<float>;

// The managed wrap modes (Default 0, Once 1, Loop 2, PingPong 4, ClampForever 8) and the internal
// codes: Loop repeats, PingPong ping-pongs, Default stays default, every other mode clamps.
int32_t WrapModeToCurveWrapCode(int32_t wrapMode);
int32_t CurveWrapCodeToWrapMode(int32_t code);
