// Internal calls of ZeltaEngine.Application.
#include "Runtime/Input/InputManager.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ThreadAndSerializationSafeCheck.h"

namespace
{
// The same request as the remote's exit key: the host loop leaves after this frame.
void Application_CUSTOM_Quit()
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("Quit");
    if (InputManager* input = GetInputManagerPtr())
        input->QuitApplication();
}
} // namespace

void ExportApplicationBindings()
{
    static const char* const kNames[] = {
        "ZeltaEngine.Application::Quit",
        nullptr,
    };
    static const void* const kFunctions[] = {
        reinterpret_cast<const void*>(&Application_CUSTOM_Quit),
        nullptr,
    };
    RegisterInternalCallTable(kNames, kFunctions);
}
