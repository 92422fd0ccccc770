#pragma once
// Engine functions over game objects used by scripts, scene loading and tools: creation, adding and
// removing components with their rules, searches, and sending a message to every game object.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/BaseClassesFwd.h"
#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/Core/ZeltaStr.h"

struct ScriptingClass;
using ComponentList = std::vector<Zelta::Component*, stl_allocator<Zelta::Component*, kMemBaseObjectId>>;

// Creates the game object, adds the named components, wakes it with mode 4 and activates it.
GameObject* CreateGameObject(const char* name, std::initializer_list<const char*> componentNames = {});
GameObject* CreateGameObjectWithHideFlags(const char* name, int hideFlags,
                                          std::initializer_list<const char*> componentNames = {});

// Adds a component of the class and every component it requires that is missing. Nothing is created
// when a check fails; the first failure is stored in `error` (or logged when `error` is null).
Zelta::Component* AddComponent(GameObject& gameObject, int32_t classID, ScriptingClass* scriptClass = nullptr,
                               ZeltaStr* error = nullptr);
Zelta::Component* AddComponent(GameObject& gameObject, const char* className, ZeltaStr* error = nullptr);
bool AddComponents(GameObject& gameObject, std::initializer_list<const char*> classNames);
// The scripting layer's part of adding a script behaviour (class 114): `check` validates the script
// class for the game object (false with the message in `error`); `attach` gives the new behaviour its
// script before it wakes.
struct ScriptBehaviourAddHooks
{
    bool (*check)(GameObject& gameObject, ScriptingClass* scriptClass, ZeltaStr& error);
    void (*attach)(Zelta::Component& behaviour, GameObject& gameObject, ScriptingClass* scriptClass);
};
void SetScriptBehaviourAddHooks(const ScriptBehaviourAddHooks* hooks);
// The checks of AddComponent without creating anything: the classes that would be created, in
// collection order (the requested class first).
bool CollectComponentsToAdd(GameObject& gameObject, const RTTI* type, ComponentTypeList& collected,
                            ZeltaStr& error);
bool CanAddComponent(GameObject& gameObject, const RTTI* type);
bool CanAddComponent(GameObject& gameObject, int32_t classID);
// False (with the reason) when another component of the game object requires this one.
bool CanRemoveComponent(Zelta::Component& component, ZeltaStr* error);
bool CanReplaceComponent(Zelta::Component& component, int32_t replacementClassID, ZeltaStr* error);

void GetComponentsInChildren(GameObject& gameObject, bool includeInactive, const RTTI* type,
                             ComponentList& out);
GameObject* FindGameObjectWithTag(uint32_t tag);
Zelta::Component* FindMainCamera();
// To every game object active in hierarchy, visiting only those that existed when the call began.
void SendMessageToEveryone(const MessageIdentifier& message, MessageData& data);
