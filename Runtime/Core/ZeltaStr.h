#pragma once
// The engine string: a standard string whose memory is labelled kMemString.
#include <string>

#include "Runtime/Allocator/STLAllocator.h"

using ZeltaStr = std::basic_string<char, std::char_traits<char>, stl_allocator<char, kMemStringId>>;
