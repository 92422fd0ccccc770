/*
 * Declares one extern MessageIdentifier per row of the message list by expanding it here.
 */
#pragma once
// The engine's messages: kOnTriggerEnter, kOnTransformChanged, ...
#include "Runtime/BaseClasses/MessageIdentifier.h"

#define ZELTA_MESSAGE(name, options, parameterType, scriptParameterName) extern MessageIdentifier k##name;
#include "Runtime/BaseClasses/MessageList.h"
#undef ZELTA_MESSAGE
