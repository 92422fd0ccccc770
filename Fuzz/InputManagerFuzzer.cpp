// The input manager's data from the global managers file: nothing may crash or read outside the
// input, every axis must answer a finite value whatever its dead zone, joystick or key names, and
// what was read must write and read back to the same bytes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/TypeInfoManager.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Registration/RegisterAllClasses.h"
#include "Runtime/Serialize/ObjectSerializeRedirect.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheWriter.h"

namespace
{
// Aborts in every build, whereas assert vanishes when NDEBUG is defined.
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Returns false when the transfer ran past the end of the data. The manager may then be partly
// filled, so the caller skips all checks on it and only destroys it.
bool Read(InputManager& manager, const dynamic_array<uint8_t>& data)
{
    MemoryCacheReader source(data);
    StreamedBinaryRead<false> transfer;
    CachedReader& reader = transfer.Init(kNoTransferInstructionFlags);
    reader.InitRead(source, 0, data.size());
    manager.VirtualRedirectTransfer(transfer);
    return !reader.IsOutOfBounds();
}

dynamic_array<uint8_t> Write(InputManager& manager)
{
    dynamic_array<uint8_t> data;
    MemoryCacheWriter sink(data);
    StreamedBinaryWrite<false> transfer;
    // The sink fills data, so writing has to be completed before data is returned.
    transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection::InMemoryCopy()).InitWrite(sink);
    manager.VirtualRedirectTransfer(transfer);
    transfer.GetCachedWriter().CompleteWriting();
    return data;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    // The static initialiser runs on the first input only; registration is shared by all later
    // inputs in the process.
    static const bool s_Initialized = []
    {
        RegisterAllClasses();
        TypeManager::Get().InitializeAllTypes();
        return true;
    }();
    (void)s_Initialized;
    dynamic_array<uint8_t> data;
    data.assign(bytes, bytes + size);
    InputManager* manager = CreateObjectFromCode<InputManager>();
    if (Read(*manager, data))
    {
        // Pushes one axis of each joystick fully over, stepping to the next axis with each
        // joystick and wrapping at the axis count.
        for (int joystick = 0; joystick < kJoystickCount; ++joystick)
            manager->SetJoystickPosition(joystick, joystick % kJoystickAxisCount, 1.0f);
        // Holds down a spread of keys, codes 0, 7, 14 and so on, rather than all of them.
        for (int code = 0; code < kKeyCount; code += 7)
            manager->SetKeyState(code, true);
        manager->SetMouseDelta(Vector4f(1.0f, -1.0f, 0.5f, 0.25f));
        // Has to follow the state set above and precede the axis checks, which look at the values
        // after this update.
        manager->ProcessInput();
        for (const InputAxis& axis : manager->GetAxes())
        {
            // A sensitivity or gravity that was itself read as NaN or infinite excuses a value
            // that is not finite.
            Check(std::isfinite(axis.GetValue()) || !std::isfinite(axis.m_Sensitivity) ||
                  !std::isfinite(axis.m_Gravity));
            // The dead zone has no such excuse: NaN fails both comparisons and aborts.
            Check(axis.m_Dead >= 0.0f && axis.m_Dead < 1.0f);
        }
        // Compared with a second write, not with the input, so a value adjusted while reading is
        // no mismatch. The copy never processes input, so state left by ProcessInput must not
        // reach the written bytes.
        const dynamic_array<uint8_t> written = Write(*manager);
        InputManager* copy = CreateObjectFromCode<InputManager>();
        Check(Read(*copy, written));
        const dynamic_array<uint8_t> again = Write(*copy);
        // Checked first so that the loop can index both arrays by one length.
        Check(again.size() == written.size());
        for (size_t i = 0; i < written.size(); ++i)
            Check(again[i] == written[i]);
        DestroySingleObject(copy);
    }
    DestroySingleObject(manager);
    return 0;
}
