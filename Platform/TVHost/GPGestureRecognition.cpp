/*
 * Reports the gesture state stored in TVHostState through one static object and counts how many
 * GetInstance calls are still unreleased. The count is bookkeeping only: releasing destroys
 * nothing, and GetState does not look at it.
 */
#include "Platform/TVHost/GPGestureRecognition.h"

#include "Platform/TVHost/TVHostState.h"

namespace GPlayerGestureRecognition
{
namespace
{
class HostGestureRecognition : public IGPGestureRecognition
{
public:
    int GetState() override
    {
        TVHostState& state = GetTVHostState();
        std::lock_guard<std::mutex> lock(state.m_Mutex);
        state.RecordCall("Gesture.GetState");
        return state.m_GestureState;
    }
};

HostGestureRecognition s_Recognition;
} // namespace

IGPGestureRecognition* IGPGestureRecognition::GetInstance()
{
    TVHostState& state = GetTVHostState();
    std::lock_guard<std::mutex> lock(state.m_Mutex);
    state.RecordCall("Gesture.GetInstance");
    ++state.m_GestureInstancesHeld;
    return &s_Recognition;
}

void IGPGestureRecognition::ReleaseInstance()
{
    TVHostState& state = GetTVHostState();
    std::lock_guard<std::mutex> lock(state.m_Mutex);
    state.RecordCall("Gesture.ReleaseInstance");
    // Checked before the decrement so the count cannot drop below zero. After two gets, the first
    // two releases take it from 2 to 0 and a third only produces the diagnostic.
    if (state.m_GestureInstancesHeld == 0)
    {
        TVHostDiagnostic("IGPGestureRecognition::ReleaseInstance without a matching GetInstance");
        return;
    }
    --state.m_GestureInstancesHeld;
}
} // namespace GPlayerGestureRecognition
