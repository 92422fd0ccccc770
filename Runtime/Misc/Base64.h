#pragma once
// Standard base64 (RFC 4648 alphabet, '=' padding), as the preferences file stores strings.
#include <string_view>

#include "Runtime/Core/ZeltaStr.h"

ZeltaStr Base64Encode(std::string_view bytes);
// Decodes up to the first '=' or the first character outside the alphabet; a final partial group
// yields the whole bytes it holds.
ZeltaStr Base64Decode(std::string_view text);
