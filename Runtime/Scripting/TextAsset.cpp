/*
 * Supplies the type record and serialization code that TextAsset declares.
 */
#include "Runtime/Scripting/TextAsset.h"

#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Serialize/ObjectSerializeRedirect.h"

ZELTA_DEFINE_OBJECT(TextAsset, TextAsset)
IMPLEMENT_OBJECT_SERIALIZE(TextAsset)
