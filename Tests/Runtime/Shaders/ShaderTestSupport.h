#pragma once
// Objects a test makes and destroys with its scope, so no object outlives the test.
#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"

template <class T>
class ScopedObject
{
public:
    explicit ScopedObject(const char* name = "")
    {
        EnsureObjectModelForTests();
        m_Object = CreateObjectFromCode<T>(kAwakeDefault);
        m_Object->SetName(name);
    }
    ~ScopedObject() { DestroySingleObject(m_Object); }
    ScopedObject(const ScopedObject&) = delete;
    ScopedObject& operator=(const ScopedObject&) = delete;
    T* operator->() const { return m_Object; }
    T& operator*() const { return *m_Object; }
    T* Get() const { return m_Object; }

private:
    T* m_Object = nullptr;
};

// A material object drawing with `shader`.
class ScopedMaterial : public ScopedObject<Material>
{
public:
    explicit ScopedMaterial(Shader* shader) { Get()->SetShader(shader); }
};
