/*
 * Translates wrap modes between the managed numbering and the stored curve codes, one switch for
 * each direction.
 */
#include "Runtime/Animation/AnimationCurve.h"

int32_t WrapModeToCurveWrapCode(int32_t wrapMode)
{
    switch (wrapMode)
    {
    case 2: // Loop
        return kCurveWrapRepeat;
    case 4: // PingPong
        return kCurveWrapPingPong;
    case 0: // Default
        return kCurveWrapDefault;
    default: // Once, ClampForever and anything else
        return kCurveWrapClamp;
    }
}

int32_t CurveWrapCodeToWrapMode(int32_t code)
{
    switch (code)
    {
    case kCurveWrapRepeat:
        return 2;
    case kCurveWrapPingPong:
        return 4;
    case kCurveWrapDefault:
        return 0;
    // Clamping modes don't survive a round trip: 1 becomes code 2, which returns as 8.
    default:
        return 8;
    }
}
