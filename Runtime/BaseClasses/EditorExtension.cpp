/*
 * Expands the object definition macro for EditorExtension and adds no other code.
 */
#include "Runtime/BaseClasses/EditorExtension.h"

#include "Runtime/BaseClasses/TypeRecords.h"

ZELTA_DEFINE_OBJECT(EditorExtension, EditorExtension)
