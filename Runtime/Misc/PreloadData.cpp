/*
 * Supplies the object and serialisation definitions that PreloadData's header declares.
 */
#include "Runtime/Misc/PreloadData.h"

#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Serialize/ObjectSerializeRedirect.h"

ZELTA_DEFINE_OBJECT(PreloadData, PreloadData)
IMPLEMENT_OBJECT_SERIALIZE(PreloadData)
