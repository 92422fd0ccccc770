#pragma once
// The command-line store. The host may hand the player its options before Game_Main (through the
// exported SetupArgv, which also applies the options that configure logging); the vector is kept as
// given (not copied: the host keeps it alive). Without that call every option reads as absent.
// Options are "-" + name, matched without regard to letter case.
#include <string_view>
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Core/ZeltaStr.h"

using ArgvValues = std::vector<ZeltaStr, stl_allocator<ZeltaStr, kMemStringId>>;

// Stores the vector and derives the flags. Entries are read up to argc or up to the first null
// entry, whichever comes first; a negative count or a null vector stores nothing.
void StoreArgv(int argc, const char* const* argv);

int GetArgc();
const char* const* GetArgv();

bool HasARGV(std::string_view name);
// The arguments after the first "-name" up to the next argument that starts with '-' and has more
// characters (a lone "-" is a value).
ArgvValues GetValuesForARGV(std::string_view name);
ZeltaStr GetFirstValueForARGV(std::string_view name); // "" when there is none

bool IsBatchmode();
void SetIsBatchmode(bool batchmode);
bool IsTestRun();
bool IsAutomated();
bool IsHumanControllingUs();
