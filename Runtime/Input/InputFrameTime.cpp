/*
 * Keeps the delta-time source in one atomic pointer shared by the setter and the reader.
 */
#include "Runtime/Input/InputFrameTime.h"

#include <atomic>

namespace
{
std::atomic<InputDeltaTimeFunction> s_DeltaTimeFunction{nullptr};
}

void SetInputDeltaTimeFunction(InputDeltaTimeFunction function)
{
    s_DeltaTimeFunction.store(function);
}

float GetInputDeltaTime()
{
    // Loaded once, so the null check and the call use the same pointer.
    const InputDeltaTimeFunction function = s_DeltaTimeFunction.load();
    return function != nullptr ? function() : 0.0f;
}
