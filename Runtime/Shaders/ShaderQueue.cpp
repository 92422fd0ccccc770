/*
 * Parses a queue name with an optional offset into a number, ignoring case: "Transparent-100"
 * gives 3000 - 100 = 2900. `queue` is written only on success, so a caller can preset a default.
 */
#include "Runtime/Shaders/ShaderQueue.h"

#include <cctype>
#include <climits>
#include <cstdlib>

namespace Tessark
{
bool ParseQueueAndOffset(const std::string& text, int& queue)
{
    static const struct
    {
        const char* name;
        int value;
    } kQueues[] = {{"BACKGROUND", 1000},
                   {"GEOMETRY", 2000},
                   {"ALPHATEST", 2450},
                   {"TRANSPARENT", 3000},
                   {"OVERLAY", 4000}};
    std::string upper = text;
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    for (const auto& q : kQueues)
    {
        const std::string name = q.name;
        // No name in the table is a prefix of another, so at most one entry gets past this test
        // and the table's order does not matter.
        if (upper.compare(0, name.size(), name) != 0)
            continue;
        if (upper.size() == name.size())
        {
            queue = q.value;
            return true;
        }
        const char* start = upper.c_str() + name.size();
        char* end = nullptr;
        const long offset = std::strtol(start, &end, 10);
        // Digits must follow, and the sum must stay an int.
        if (end != start && *end == '\0' &&
            (*start == '+' || *start == '-' || std::isdigit(static_cast<unsigned char>(*start))) &&
            offset > -1000000 && offset < 1000000)
        {
            queue = q.value + int(offset);
            return true;
        }
    }
    return false;
}
} // namespace Tessark
