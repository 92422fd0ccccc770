#pragma once
// Messages sent by name from scripts (SendMessage, SendMessageUpwards, BroadcastMessage): every
// script behaviour of the game object that has an instance, enabled or not, whose class declares an
// instance method of that name, receives the call with at most one argument.
#include "Runtime/BaseClasses/BaseClassesFwd.h"
#include "Runtime/Scripting/ScriptingTypes.h"

namespace Scripting
{
// Nothing happens on an inactive game object. A message without a receiver is silent.
void SendScriptingMessage(GameObject& gameObject, const char* name, MonoObject* argument);
// The game object, then each of its ancestors.
void SendScriptingMessageUpwards(GameObject& gameObject, const char* name, MonoObject* argument);
// The game object, then its children recursively (the children as they were before any call).
void BroadcastScriptingMessage(GameObject& gameObject, const char* name, MonoObject* argument);
} // namespace Scripting
