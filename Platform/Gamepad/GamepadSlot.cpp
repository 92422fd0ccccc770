/*
 * Keeps a slot's pending events in a fixed ring, oldest first, refusing new ones when full rather
 * than overwriting.
 */
#include "Platform/Gamepad/GamepadSlot.h"

bool GamepadSlot::Push(const GamepadEvent& event)
{
    if (m_QueueCount == kQueueCapacity)
        return false;
    // Wraps at the end: head 254 with 3 queued writes to index 257 % 256 = 1.
    m_Queue[(m_QueueHead + m_QueueCount) % kQueueCapacity] = event;
    ++m_QueueCount;
    return true;
}

bool GamepadSlot::Pop(GamepadEvent* event)
{
    if (m_QueueCount == 0)
        return false;
    *event = m_Queue[m_QueueHead];
    m_QueueHead = (m_QueueHead + 1) % kQueueCapacity;
    --m_QueueCount;
    return true;
}

void GamepadSlot::Clear()
{
    m_QueueHead = 0;
    m_QueueCount = 0;
}

GamepadSlot* GetGamepadSlots()
{
    static GamepadSlot s_Slots[IGamepadManager::kSlotCount];
    return s_Slots;
}
