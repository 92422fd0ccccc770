#pragma once
// Registers every class the player knows with the global type registry. Classes whose code is part
// of this build get their factory, size and class callbacks; the others get their record (name,
// identifier, base, flags) and no factory.

// Registers Object (through Object::StaticInitialize) if needed, the non-class types, then every
// class of the table.
void RegisterAllClasses();
