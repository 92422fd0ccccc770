// The renderer's serialized form, instantiated for the base class itself.
#include "Runtime/Serialize/ObjectSerializeRedirect.h"

#include "Runtime/Renderers/RendererTransfer.h"

IMPLEMENT_OBJECT_SERIALIZE(Renderer)
