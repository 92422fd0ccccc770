// The input manager's transfer redirects (its serialized form is in InputManager.h and InputAxis.h).
#include "Runtime/Serialize/ObjectSerializeRedirect.h"

#include "Runtime/Input/InputManager.h"
#include "Runtime/Serialize/SerializeTraits.h"

IMPLEMENT_OBJECT_SERIALIZE(InputManager)
