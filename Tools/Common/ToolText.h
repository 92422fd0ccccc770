#pragma once
// Names the tools print come from archives, serialized files and the user's disk: a newline or an
// escape sequence in one must not forge output lines or drive the terminal.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Runtime/Core/ZeltaStr.h"

// The length of the valid UTF-8 sequence that starts the text (shortest form, no surrogates, at most
// U+10FFFF), or 0 when it starts with a byte that is not part of one (or is empty).
size_t GetUtf8SequenceLength(std::string_view text);

// Valid UTF-8 text is kept as it is except for control characters; '\' becomes "\\", newline, tab and
// carriage return "\n", "\t", "\r", and every other control character (C0, DEL, C1) and every byte
// that is not part of valid UTF-8 "\xHH".
ZeltaStr EscapeName(std::string_view name);

// Engine diagnostics go to standard error, so that a tool's standard output holds only its results.
void SendEngineMessagesToStandardError();
