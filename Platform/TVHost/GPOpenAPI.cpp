/*
 * Hands out TV properties held in the shared TVHostState, through one static object. The three
 * text getters go through a single helper, and each call is recorded under the state's mutex.
 */
#include "Platform/TVHost/GPOpenAPI.h"

#include "Platform/TVHost/TVHostState.h"

namespace GPlayerOpenAPI
{
namespace
{
class HostOpenAPI : public IGPOpenAPI
{
public:
    const char* GetTimeOnTV() override { return Text("OpenAPI.GetTimeOnTV", &TVHostState::m_TimeOnTV); }
    const char* GetUID() override { return Text("OpenAPI.GetUID", &TVHostState::m_UID); }
    const char* GetDUID() override { return Text("OpenAPI.GetDUID", &TVHostState::m_DUID); }

    int GetServerType() override
    {
        TVHostState& state = GetTVHostState();
        std::lock_guard<std::mutex> lock(state.m_Mutex);
        state.RecordCall("OpenAPI.GetServerType");
        return state.m_ServerType;
    }

private:
    // The pointer to member selects which string to return, so locking and recording are written
    // once for all three texts.
    static const char* Text(const char* call, std::string TVHostState::*value)
    {
        TVHostState& state = GetTVHostState();
        std::lock_guard<std::mutex> lock(state.m_Mutex);
        state.RecordCall("%s", call);
        // Points into the state's own string rather than a copy; the lock covers fetching the
        // pointer, not the caller's later reading.
        return (state.*value).c_str();
    }
};

HostOpenAPI s_OpenAPI;
} // namespace

IGPOpenAPI* IGPOpenAPI::GetInstance()
{
    TVHostState& state = GetTVHostState();
    std::lock_guard<std::mutex> lock(state.m_Mutex);
    state.RecordCall("OpenAPI.GetInstance");
    return &s_OpenAPI;
}
} // namespace GPlayerOpenAPI
