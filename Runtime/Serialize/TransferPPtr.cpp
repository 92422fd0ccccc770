/*
 * Formats a reference's type name, truncating it to 127 characters.
 */
#include "Runtime/Serialize/TransferPPtr.h"

#include <cstdio>

PPtrTypeString::PPtrTypeString(const char* className)
{
    std::snprintf(m_Name, sizeof(m_Name), "PPtr<%s>", className);
}
