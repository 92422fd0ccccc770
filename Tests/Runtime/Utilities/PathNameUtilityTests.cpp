/*
 * Runs tables of paths through the path helpers, which work on text alone and need no files on
 * disk. The tables mostly cover the edges where the helpers differ: repeated, leading and trailing
 * slashes, dots in directory names, and empty input. The plain, any-slash and platform variants
 * share a table where they must agree on forward-slash paths.
 */
#include "Runtime/Utilities/PathNameUtility.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct PathCase
{
    const char* input;
    const char* expected;
};

// N is deduced from the array, so a table can grow without a separate count. The name and input go
// into the failure message because all rows share one assertion.
template <class Function, size_t N>
void ExpectAll(const char* name, Function function, const PathCase (&cases)[N])
{
    for (const PathCase& c : cases)
        EXPECT_EQ(c.expected, function(c.input)) << name << "(\"" << c.input << "\")";
}
} // namespace

TEST(PathNameUtility, DeleteLastPathNameComponent)
{
    // Trailing slashes do not count as a component, and the whole run of slashes before the
    // removed one goes too: "/a/b//c//" loses "//", then "c", then "//", leaving "/a/b". A leading
    // root survives as one slash, so "//a" gives "/", but "/" alone gives an empty path.
    const PathCase cases[] = {
        {"", ""},
        {"/", ""},
        {"/a/", "/"},
        {"/a//", "/"},
        {"/a/b/c", "/a/b"},
        {"/a/b//c", "/a/b"},
        {"/a/b/c/", "/a/b"},
        {"/a/b//c/", "/a/b"},
        {"/a/b/c//", "/a/b"},
        {"/a/b//c//", "/a/b"},
        {"a", ""},
        {"a/b", "a"},
        {"//a", "/"},
        {"a//", ""},
    };
    ExpectAll("DeleteLastPathNameComponent", DeleteLastPathNameComponent, cases);
    ExpectAll("DeleteLastPathNameComponentWithAnySlash", DeleteLastPathNameComponentWithAnySlash, cases);
    ExpectAll("PlatformDeleteLastPathNameComponent", PlatformDeleteLastPathNameComponent, cases);
}

TEST(PathNameUtility, ExtensionsAndLastComponent)
{
    // Only a dot after the last slash starts an extension, so ".dll/boing" has none. The case of
    // the extension is kept.
    const PathCase extensions[] = {
        {".dll", "dll"},
        {".dll/boing", ""},
        {"hello/.dlL", "dlL"},
        {"hello/blah.grr.dll", "dll"},
        {"hello/boing.dll", "dll"},
        {"noext", ""},
        {"trailing.", ""},
        {"", ""},
    };
    ExpectAll("GetPathNameExtension", GetPathNameExtension, extensions);

    const PathCase deleted[] = {
        {"a/b.txt", "a/b"}, {"a.b/c", "a.b/c"}, {"a.b.c", "a.b"}, {"noext", "noext"}, {".dll", ""}, {"", ""},
    };
    ExpectAll("DeletePathNameExtension", DeletePathNameExtension, deleted);

    // Unlike DeleteLastPathNameComponent, a trailing slash counts here: the last component of
    // "a/b/" is empty, not "b".
    const PathCase last[] = {{"a/b/c", "c"}, {"a/b/", ""}, {"abc", "abc"}, {"/x", "x"}, {"", ""}};
    ExpectAll("GetLastPathNameComponent", GetLastPathNameComponent, last);

    // Everything up to the first slash goes. In "/a" that is an empty component, and a path with
    // no slash leaves nothing.
    const PathCase first[] = {{"a/b/c", "b/c"}, {"/a", "a"}, {"abc", ""}, {"a/", ""}};
    ExpectAll("DeleteFirstPathNameComponent", DeleteFirstPathNameComponent, first);

    // Just a single leading slash with a name after it is dropped; the bare root and a double
    // slash stay as they are.
    const PathCase standardized[] = {{"/a", "a"}, {"/", "/"}, {"//a", "//a"}, {"a/b", "a/b"}, {"", ""}};
    ExpectAll("StandardizePathName", StandardizePathName, standardized);
}

TEST(PathNameUtility, AppendPathNameAndExtension)
{
    struct Case
    {
        const char* a;
        const char* b;
        const char* expected;
    };
    // At most one slash is taken from each side of the joint, so "a//" and "/b" give "a//b". If
    // one side is empty the other comes back unchanged, which keeps the leading slash of "/b".
    const Case cases[] = {
        {"a/", "/b", "a/b"}, {"a", "b", "a/b"},  {"", "/b", "/b"},      {"a", "", "a"},
        {"a/", "b", "a/b"},  {"a", "/b", "a/b"}, {"a//", "/b", "a//b"}, {"", "", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.expected, AppendPathName(c.a, c.b)) << c.a << " + " << c.b;
        EXPECT_EQ(c.expected, PlatformAppendPathName(c.a, c.b)) << c.a << " + " << c.b;
    }
    EXPECT_EQ("file.txt", AppendPathNameExtension("file", "txt"));
    EXPECT_EQ("file", AppendPathNameExtension("file", ""));
}

TEST(PathNameUtility, VisibilityParentReferencesAndSeparators)
{
    struct Case
    {
        const char* path;
        bool visible;
        bool parent;
    };
    // A path is hidden when a component starts with a dot, wherever it stands. "a/..b" is
    // therefore hidden without being a parent reference, which needs a component of exactly two
    // dots, and "a..." is neither.
    const Case cases[] = {
        {"", false, false},      {"a/b", true, false},  {".hidden", false, false}, {"a/.b/c", false, false},
        {"a/b.c", true, false},  {"../a", false, true}, {"a/../b", false, true},   {"a/..", false, true},
        {"a/..b", false, false}, {"a...", true, false}, {"/", true, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.visible, IsPathNameVisible(c.path)) << c.path;
        EXPECT_EQ(c.parent, HasParentPathNameComponent(c.path)) << c.path;
    }

    ZeltaStr text("a\\b\\\\c/d");
    ConvertSeparatorsToZelta(text);
    // Each backslash becomes one slash in place, so a doubled separator stays doubled.
    EXPECT_EQ("a/b//c/d", text);
    char raw[] = "x\\y";
    ConvertSeparatorsToZelta(raw);
    EXPECT_STREQ("x/y", raw);
}

TEST(PathNameUtility, SkipPathPrefix)
{
    struct Case
    {
        const char* path;
        const char* prefix;
        bool absolute;
        const char* expected;
    };
    // With absolute set, the prefix must stand at the start; otherwise it may be found further in,
    // and everything before it is dropped as well. All slashes after the prefix are skipped, and a
    // path without the prefix comes back whole.
    const Case cases[] = {
        {"/data/app//file", "/data/app", true, "file"},
        {"/other/data/app/file", "/data/app", true, "/other/data/app/file"},
        {"/other/data/app/file", "/data/app", false, "file"},
        {"/nothing/here", "/data/app", false, "/nothing/here"},
        {"Assets/x", "", true, "Assets/x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected,
                  SkipPathPrefix(c.path, c.prefix, std::char_traits<char>::length(c.prefix), c.absolute))
            << c.path << " without " << c.prefix;
    // A length longer than the prefix text is not followed past its end.
    EXPECT_EQ("file", SkipPathPrefix("ab/file", "ab", 1000, true));
}

TEST(PathNameUtility, InvalidFileNameSymbols)
{
    for (const char* c = GetInvalidFilenameChars(); *c != '\0'; ++c)
        EXPECT_FALSE(IsValidFileNameSymbol(*c)) << *c;
    for (const char c : std::string("aZ09 _-.()"))
        EXPECT_TRUE(IsValidFileNameSymbol(c)) << c;
    // The loop above stops at the terminator and so never tests it, though a null character must
    // be refused too.
    EXPECT_FALSE(IsValidFileNameSymbol('\0'));
}
