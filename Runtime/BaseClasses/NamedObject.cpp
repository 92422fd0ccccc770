/*
 * Stores an object's name, taking null as empty and skipping the assignment when the text is
 * unchanged.
 */
#include "Runtime/BaseClasses/NamedObject.h"

#include <cstring>

#include "Runtime/BaseClasses/TypeRecords.h"

ZELTA_DEFINE_OBJECT(NamedObject, NamedObject)

void NamedObject::SetName(const char* name)
{
    if (name == nullptr)
        name = "";
    if (std::strcmp(m_Name.c_str(), name) == 0)
        return;
    m_Name.Assign(name, GetMemoryLabel());
}
