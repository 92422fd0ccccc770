#pragma once
// Forward declarations of the object model, so that headers can name its classes without including
// them.
#include <cstdint>

struct RTTI;
namespace Zelta
{
using Type = ::RTTI;
class Component;
} // namespace Zelta

class Object;
class EditorExtension;
class NamedObject;
class GameObject;
class Behaviour;
class GameManager;
class GlobalGameManager;
class LevelGameManager;
class TagManager;
class Transform;
class MessageIdentifier;
struct MessageData;
class TypeManager;

template <class T>
class PPtr;
template <class T>
class ImmediatePtr;

// Argument of every constructor and factory.
enum ObjectCreationMode
{
    // Main thread; registration takes the creation lock.
    kObjectCreateDefault = 0,
    // The loading thread; the object is not entered in the identifier map (the main thread does that).
    kObjectCreateFromLoadingThread = 1,
    // The caller already holds the creation lock.
    kObjectCreateNoLock = 2,
};

// Argument of AwakeFromLoad, a bit set.
enum AwakeFromLoadMode
{
    kAwakeDefault = 0,
    kAwakeLoadedFromFile = 1,
    kAwakeLoadedOnThread = 2,
    kAwakeCreatedOrInstantiated = 4,
    kAwakeActivated = 8,
    kAwakeScriptBehaviourFlag = 16,
};

// Argument of Component::Deactivate.
enum DeactivateOperation
{
    kDeactivateNormal = 0,
    kDeactivateForComponentDestroy = 1,
    kDeactivateForDestroy = 2,
};
