#pragma once
// The narrow view of the persistent manager that the object layer needs: objects with positive
// identifiers live in files and can be loaded on demand. The persistent manager implements this and
// registers itself; without one, file objects that are not in memory simply do not exist.
#include <cstdint>

class Object;

class PersistentObjectLoader
{
public:
    virtual ~PersistentObjectLoader() = default;
    // Loads the object from its file if the file is known, registers it and returns it; else null.
    virtual Object* ReadObject(int32_t instanceID) = 0;
    // On the loading thread: the object if it is at least partially loaded, under the loader's locks.
    virtual Object* ReadObjectThreaded(int32_t instanceID) = 0;
    // The object is known to a file, loaded or not.
    virtual bool IsObjectAvailable(int32_t instanceID) = 0;
    // Forgets the identifier's file location; with destroyFromFile the object also leaves its file.
    virtual void MakeObjectUnpersistent(int32_t instanceID, bool destroyFromFile) = 0;
    // The object, or an empty shell for it that a later load fills in.
    virtual Object* PreallocateObject(int32_t instanceID, bool threaded) = 0;
};

// One registration point; null unregisters.
void SetPersistentObjectLoader(PersistentObjectLoader* loader);
PersistentObjectLoader* GetPersistentObjectLoader();
