/*
 * Table-driven checks of two GLSL text helpers: one cuts an #ifdef block out of a shader source
 * and returns the rest separately, the other finds an identifier.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"

TEST(GlslSource, ExtractDefineBlockCases)
{
    struct Case
    {
        const char* define;
        const char* source;
        const char* block;
        const char* remainder;
    };
    // Nested #if/#endif pairs stay inside the block, and the define must match whole: AA skips
    // AAB. The block keeps the newline after its #ifdef line, while the one after its #endif goes.
    // Without a match or a closing #endif, the block is empty and the remainder is the whole
    // source.
    const Case cases[] = {
        {"VERTEX", "foo\n#ifdef VERTEX\nbar\n#endif\nbaz", "\nbar\n", "foo\nbaz"},
        {"AA", "foo\n#ifdef AAB\n  boo\n#endif\n#ifdef AA\n  #ifdef AAC\n    bar\n  #endif\n#endif\nbaz",
         "\n  #ifdef AAC\n    bar\n  #endif\n", "foo\n#ifdef AAB\n  boo\n#endif\nbaz"},
        {"VERTEX", "foo\n#ifdef VERTEX\nbar\n#if UNRELATED\n#endif\n#endif\nbaz",
         "\nbar\n#if UNRELATED\n#endif\n", "foo\nbaz"},
        {"MOO", "#ifdef MOO without ending", "", "#ifdef MOO without ending"},
        {"MOO", "#ifdef MOO\nno end\n", "", "#ifdef MOO\nno end\n"},
        {"FRAGMENT", "foo\n#ifdef VERTEX\nbar\n#endif\n", "", "foo\n#ifdef VERTEX\nbar\n#endif\n"},
        {"VERT", "#ifdef VERTEX\nbar\n#endif\n", "", "#ifdef VERTEX\nbar\n#endif\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        // Stale text shows that the remainder is overwritten even when no block is found.
        std::string remainder = "stale";
        EXPECT_EQ(glsl::ExtractDefineBlock(c.define, c.source, &remainder), c.block);
        EXPECT_EQ(remainder, c.remainder);
    }
}

TEST(GlslSource, IdentifiersMatchAsWholeTokens)
{
    struct Case
    {
        const char* source;
        bool found;
    };
    // Letters, digits and underscores extend a token, so _glesColor0 fails; = and * end it.
    const Case cases[] = {{"attribute vec4 _glesColor;", true}, {"uniform vec4 _glesColorScale;", false},
                          {"vec4 my_glesColor;", false},        {"_glesColor", true},
                          {"x=_glesColor*2.0;", true},          {"_glesColor0 _glesColor1", false}};
    for (const Case& c : cases)
        EXPECT_EQ(glsl::ContainsIdentifier(c.source, "_glesColor"), c.found) << c.source;
}
