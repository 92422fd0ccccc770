#pragma once
// Guards that put back the engine-wide state the settings and loop tests change, so that a test
// leaves the engine as it found it (the whole-binary runs check this).
#include <array>
#include <initializer_list>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Logging/StackTraceLogType.h"

// Manager slots that a test fills (often lazily, through GetTimeManager and the like): at the end the
// manager it made is destroyed and the slot gets back what it held before.
class ManagerSlotsGuard
{
public:
    explicit ManagerSlotsGuard(std::initializer_list<int> slots)
    {
        for (int slot : slots)
            m_Saved.emplace_back(slot, GetManagerFromContext(slot));
    }
    ~ManagerSlotsGuard()
    {
        for (const auto& [slot, previous] : m_Saved)
        {
            Object* current = GetManagerFromContext(slot);
            if (current == previous)
                continue;
            SetManagerPtrInContext(slot, previous);
            if (current != nullptr)
                DestroySingleObject(current);
        }
    }
    ManagerSlotsGuard(const ManagerSlotsGuard&) = delete;
    ManagerSlotsGuard& operator=(const ManagerSlotsGuard&) = delete;

private:
    std::vector<std::pair<int, Object*>> m_Saved;
};

// Loading player settings applies their stack-trace table to logging.
class StackTraceTypesGuard
{
public:
    StackTraceTypesGuard()
    {
        for (int type = 0; type < kLogTypeCount; ++type)
            m_Saved[type] = GetStackTraceLogType(LogType(type));
    }
    ~StackTraceTypesGuard()
    {
        for (int type = 0; type < kLogTypeCount; ++type)
            SetStackTraceLogType(LogType(type), m_Saved[type]);
    }
    StackTraceTypesGuard(const StackTraceTypesGuard&) = delete;
    StackTraceTypesGuard& operator=(const StackTraceTypesGuard&) = delete;

private:
    std::array<StackTraceLogType, kLogTypeCount> m_Saved{};
};
