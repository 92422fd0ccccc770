/*
 * Defines the three manager bases; their shared cleanup leaves the manager table first, then runs
 * the Object cleanup.
 */
#include "Runtime/BaseClasses/GameManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeRecords.h"

ZELTA_DEFINE_OBJECT(GameManager, GameManager)
ZELTA_DEFINE_OBJECT(GlobalGameManager, GlobalGameManager)
ZELTA_DEFINE_OBJECT(LevelGameManager, LevelGameManager)

void GameManager::MainThreadCleanup()
{
    RemoveManagerFromContext(this);
    Object::MainThreadCleanup();
}
