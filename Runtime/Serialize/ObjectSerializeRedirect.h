/*
 * Generates, through macros, the seven VirtualRedirectTransfer overrides that lead from a virtual
 * call to the class's templated Transfer. A template cannot be virtual, so each transfer type has
 * its own overload: the caller's transfer type picks the overload, the object's dynamic type picks
 * the class, and TransferRoot then runs with the concrete class. The two type-tree overloads have
 * a real and a reporting form, chosen by whether both of their headers can be found.
 */
#pragma once
// IMPLEMENT_OBJECT_SERIALIZE(Class), in one .cpp per class or group of classes, instantiates the
// class's Transfer for every transfer function behind its VirtualRedirectTransfer overrides. The
// type-tree generator and the type-tree reader wrap the body in their root node (named "Base",
// typed by the class name) inside their TransferRoot.
#include "Runtime/BaseClasses/RTTI.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

#if __has_include("Runtime/Serialize/GenerateTypeTreeTransfer.h") &&                                         \
                  __has_include("Runtime/Serialize/SafeBinaryRead.h")
#include "Runtime/Serialize/GenerateTypeTreeTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
// Inside the override, *this has the static type Class, so TransferRoot is instantiated for
// exactly that class and the root carries its name. A derived class needs its own expansion, or
// the inherited override would transfer it as its base.
#define ZELTA_IMPLEMENT_TYPE_TREE_REDIRECTS(Class)                                                           \
    void Class::VirtualRedirectTransfer(GenerateTypeTreeTransfer& transfer)                                  \
    {                                                                                                        \
        transfer.TransferRoot(*this, Class::GetTypeStatic()->className);                                     \
    }                                                                                                        \
    void Class::VirtualRedirectTransfer(SafeBinaryRead& transfer)                                            \
    {                                                                                                        \
        transfer.TransferRoot(*this, Class::GetTypeStatic()->className);                                     \
    }
#else
// Until the type-tree transfer functions are part of the build, those two slots report themselves.
void ReportTypeTreeTransferUnavailable(const char* className);
// Keeps the same signatures as the real form, so the overrides are defined in either build. The
// transfer is left unused: nothing is described or read, and the call just logs the class name.
#define ZELTA_IMPLEMENT_TYPE_TREE_REDIRECTS(Class)                                                           \
    void Class::VirtualRedirectTransfer(GenerateTypeTreeTransfer&)                                           \
    {                                                                                                        \
        ReportTypeTreeTransferUnavailable(Class::GetTypeStatic()->className);                                \
    }                                                                                                        \
    void Class::VirtualRedirectTransfer(SafeBinaryRead&)                                                     \
    {                                                                                                        \
        ReportTypeTreeTransferUnavailable(Class::GetTypeStatic()->className);                                \
    }
#endif

// The transfer type is passed as one macro argument, which works for StreamedBinaryRead<false>
// because it holds no comma; a type with two template arguments would need an alias.
#define ZELTA_IMPLEMENT_STREAMED_REDIRECT(Class, TransferFunction)                                           \
    void Class::VirtualRedirectTransfer(TransferFunction& transfer)                                          \
    {                                                                                                        \
        transfer.TransferRoot(*this, Class::GetTypeStatic()->className);                                     \
    }

// Expands to ordinary function definitions that are not inline, so it must appear once per class
// in the program, where the class and its Transfer template are fully visible. A new transfer
// function needs a line here as well as a matching overload in the classes.
#define IMPLEMENT_OBJECT_SERIALIZE(Class)                                                                    \
    ZELTA_IMPLEMENT_STREAMED_REDIRECT(Class, StreamedBinaryWrite<false>)                                     \
    ZELTA_IMPLEMENT_STREAMED_REDIRECT(Class, StreamedBinaryRead<false>)                                      \
    ZELTA_IMPLEMENT_STREAMED_REDIRECT(Class, RemapPPtrTransfer)                                              \
    ZELTA_IMPLEMENT_STREAMED_REDIRECT(Class, StreamedBinaryRead<true>)                                       \
    ZELTA_IMPLEMENT_STREAMED_REDIRECT(Class, StreamedBinaryWrite<true>)                                      \
    ZELTA_IMPLEMENT_TYPE_TREE_REDIRECTS(Class)
