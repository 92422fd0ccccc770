/*
 * A function-local static, so concurrent first calls build the names just once.
 */
#include "Runtime/Shaders/CommonPropertyNames.h"

namespace Tessark
{
const CommonPropertyNames& GetCommonPropertyNames()
{
    static const CommonPropertyNames s_Names;
    return s_Names;
}
} // namespace Tessark
