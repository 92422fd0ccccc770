#pragma once
// Render queue names ("Geometry", "Transparent-100", ...) and their numbers.
#include <string>

namespace Tessark
{
// A named queue, optionally followed by a signed offset; false when the text names no queue.
bool ParseQueueAndOffset(const std::string& text, int& queue);
} // namespace Tessark
