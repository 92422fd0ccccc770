#pragma once
// An immutable string whose text is interned: all equal texts share one reference-counted copy, so
// the thousands of objects of a scene that carry the same few names ("Cube", "Main Camera", ...)
// hold one allocation per distinct name. The copy is made with the memory label of the object that
// first used the text. Safe to assign and release from any thread.
#include <cstddef>

#include "Runtime/Allocator/MemoryLabels.h"

struct ConstantStringEntry;

class ConstantString
{
public:
    ConstantString() = default;
    ConstantString(const char* text, MemLabelId label) { Assign(text, label); }
    ConstantString(const ConstantString& other);
    ConstantString& operator=(const ConstantString& other);
    ~ConstantString() { Release(); }

    // Null is taken as "".
    void Assign(const char* text, MemLabelId label);
    const char* c_str() const;
    size_t size() const;
    bool empty() const { return m_Entry == nullptr; }

    // Interned texts compare by identity.
    bool operator==(const ConstantString& other) const { return m_Entry == other.m_Entry; }
    bool operator!=(const ConstantString& other) const { return m_Entry != other.m_Entry; }

    // Distinct texts held at the moment (for diagnostics and tests).
    static size_t GetInternedCount();

private:
    void Release();

    // Null for the empty string, which is never interned.
    ConstantStringEntry* m_Entry = nullptr;
};
