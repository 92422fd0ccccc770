/*
 * Lets a test measure how many GL calls a piece of device code makes. Install puts the wrappers
 * into the table; a test then calls Reset, runs the code and reads GL_CALLS or Total. Counters and
 * saved pointers are inline globals, so all tables and source files in the program share them.
 */
#pragma once
// Counts the calls made through an ApiGLES table: every entry point is replaced by a wrapper that
// counts and forwards to the real Mesa function.
#include <cstring>
#include <string>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"

namespace glcount
{
enum Index
{
// Expanding the same entry point lists here and in Install keeps the array indices and the wrapped
// functions in step.
#define ZELTA_COUNT_INDEX(name) k_##name,
#define ZELTA_COUNT_INDEX_EXT(name, type) k_##name,
    ZELTA_GLES_ALL_CORE_ENTRY_POINTS(ZELTA_COUNT_INDEX)
        ZELTA_GLES_EXTENSION_ENTRY_POINTS(ZELTA_COUNT_INDEX_EXT)
#undef ZELTA_COUNT_INDEX
#undef ZELTA_COUNT_INDEX_EXT
            kCount
};

inline int gCounts[kCount];
inline void* gOriginals[kCount];

template <class F>
struct Wrap;
template <class R, class... A>
struct Wrap<R (*)(A...)>
{
    // The index is a template argument, so entry points with the same signature still get separate
    // wrappers and counters.
    template <int I>
    static R Call(A... args)
    {
        ++gCounts[I];
        return reinterpret_cast<R (*)(A...)>(gOriginals[I])(args...);
    }
};

// Installs the wrappers once per table; counts start at zero.
inline void Install(ApiGLES& api)
{
// Null entries stay null, so code testing for a missing function still sees it. An entry already
// wrapped is skipped: saving the wrapper as its own original would make Call recurse without end.
#define ZELTA_COUNT_WRAP(name)                                                                               \
    if (api.name && reinterpret_cast<void*>(api.name) !=                                                     \
                        reinterpret_cast<void*>(&Wrap<decltype(api.name)>::template Call<k_##name>))         \
    {                                                                                                        \
        gOriginals[k_##name] = reinterpret_cast<void*>(api.name);                                            \
        api.name = &Wrap<decltype(api.name)>::template Call<k_##name>;                                       \
    }
#define ZELTA_COUNT_WRAP_EXT(name, type) ZELTA_COUNT_WRAP(name)
    ZELTA_GLES_ALL_CORE_ENTRY_POINTS(ZELTA_COUNT_WRAP)
    ZELTA_GLES_EXTENSION_ENTRY_POINTS(ZELTA_COUNT_WRAP_EXT)
#undef ZELTA_COUNT_WRAP
#undef ZELTA_COUNT_WRAP_EXT
    std::memset(gCounts, 0, sizeof(gCounts));
}

inline void Reset()
{
    std::memset(gCounts, 0, sizeof(gCounts));
}

inline int Total()
{
    int n = 0;
    for (int c : gCounts)
        n += c;
    return n;
}
} // namespace glcount

#define GL_CALLS(name) (glcount::gCounts[glcount::k_##name])
