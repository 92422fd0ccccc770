#pragma once
// The bases of the managers: global ones live for the whole process, level ones with the scene.
#include "Runtime/BaseClasses/Object.h"

class GameManager : public Object
{
    ZELTA_DECLARE_OBJECT(GameManager)
public:
    GameManager(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}

    // A destroyed manager leaves the manager table, which would otherwise hand out a freed object.
    void MainThreadCleanup() override;

    DECLARE_OBJECT_SERIALIZE()
public:
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Object::Transfer(transfer);
    }
};

class GlobalGameManager : public GameManager
{
    ZELTA_DECLARE_OBJECT(GlobalGameManager)
public:
    GlobalGameManager(MemLabelId label, ObjectCreationMode mode) : GameManager(label, mode) {}

    DECLARE_OBJECT_SERIALIZE()
public:
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        GameManager::Transfer(transfer);
    }
};

class LevelGameManager : public GameManager
{
    ZELTA_DECLARE_OBJECT(LevelGameManager)
public:
    LevelGameManager(MemLabelId label, ObjectCreationMode mode) : GameManager(label, mode) {}

    DECLARE_OBJECT_SERIALIZE()
public:
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        GameManager::Transfer(transfer);
    }
};
