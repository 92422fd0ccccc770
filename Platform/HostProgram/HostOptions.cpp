/*
 * Fills a HostOptions from the command line in one left-to-right pass and prints the usage text.
 * ParseHostOptions handles the flags first, then treats what is left as an option with a value,
 * which the small parsers check and convert. They report only success or failure; ParseHostOptions
 * turns a failure into a message naming the option and stops there, so the options may be partly
 * filled when it returns false. An option given twice takes its last value. Both folders are made
 * absolute before the loop, so the defaults go through the same conversion as given values.
 */
#include "Platform/HostProgram/HostOptions.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#ifndef ZELTA_DEFAULT_PLAYER_LIBRARY
// Used only when the build defines no name of its own. The same macro feeds the default in
// ParseHostOptions and the usage text, so the two cannot drift apart.
#define ZELTA_DEFAULT_PLAYER_LIBRARY "libZeltaPlayer.so"
#endif
#ifndef ZELTA_DEFAULT_GAMEPAD_LIBRARY
#define ZELTA_DEFAULT_GAMEPAD_LIBRARY "libSefClientGamepad.so"
#endif

namespace
{
// Accepts a whole decimal number within minimum and maximum, both inclusive, and leaves value
// untouched on failure. strtoll allows leading blanks and a sign, so "-5" is refused by the range
// rather than by the syntax.
bool ParseInteger(const char* text, int64_t minimum, int64_t maximum, int64_t& value)
{
    if (text == nullptr || *text == '\0')
        return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so an old error would otherwise reject a
    // good number.
    errno = 0;
    const long long parsed = std::strtoll(text, &end, 10);
    // end must have reached the terminator: for "12x" it stops at the x, and for "abc" it stays at
    // the start, so both are refused.
    if (errno != 0 || *end != '\0' || parsed < minimum || parsed > maximum)
        return false;
    value = parsed;
    return true;
}

// The folders are handed to the player as absolute paths, as the TV's host does: the player makes its
// data folder the current directory, after which a relative path would name something else.
std::string AbsoluteFolder(const char* value)
{
    // An absolute path is kept as it is, and so is an empty one. With the current folder /data,
    // "app" becomes "/data/app" and the default "." becomes "/data/.".
    if (value[0] == '\0' || value[0] == '/')
        return value;
    // With a null buffer getcwd allocates the result itself, hence the free below. If it fails,
    // the path is returned still relative.
    char* current = getcwd(nullptr, 0);
    if (current == nullptr)
        return value;
    std::string path = std::string(current) + "/" + value;
    std::free(current);
    return path;
}

// Works like ParseInteger for fractions of a second: the whole text must be a number, and value
// changes only on success. The range test is written as a negated "inside" test because a NaN
// fails every comparison; testing for "outside" would let "nan" through.
bool ParseSeconds(const char* text, double& value)
{
    if (text == nullptr || *text == '\0')
        return false;
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(text, &end);
    // Bounded so that the conversion to a deadline cannot overflow.
    if (errno != 0 || *end != '\0' || !(parsed >= 0.0 && parsed <= 86400.0 * 365))
        return false;
    value = parsed;
    return true;
}

// Reads a comma-separated list of numbers from 0 to 31. "3,7" stores 3 and 7 with a count of 2.
// Duplicates are kept and take a slot each. On failure the items read so far stay in options.
bool ParseKinds(const char* text, HostOptions& options)
{
    // Tells an explicitly empty list from an option that was not given, since the count is 0 in
    // both cases.
    options.m_HostKindsGiven = true;
    // Starting again from zero makes a repeated option replace the earlier list instead of adding
    // to it.
    options.m_HostKindCount = 0;
    if (std::strcmp(text, "") == 0 || std::strcmp(text, "none") == 0)
        return true;
    const char* cursor = text;
    for (;;)
    {
        // Each item is copied out because ParseInteger insists on a terminator after the number
        // and would refuse "3,7" at the comma.
        char item[16];
        const char* comma = std::strchr(cursor, ',');
        const size_t length = comma != nullptr ? static_cast<size_t>(comma - cursor) : std::strlen(cursor);
        int64_t kind = 0;
        // A length of 0 catches "3,,7" as well as a trailing comma, where the cursor ends on an
        // empty rest. An item may have 15 characters, which leaves room for the terminator, and a
        // 33rd item is refused before it could be written past the array.
        if (length == 0 || length >= sizeof(item) || options.m_HostKindCount == 32)
            return false;
        std::memcpy(item, cursor, length);
        item[length] = '\0';
        if (!ParseInteger(item, 0, 31, kind))
            return false;
        options.m_HostKinds[options.m_HostKindCount++] = static_cast<int>(kind);
        if (comma == nullptr)
            return true;
        cursor = comma + 1;
    }
}

// Builds messages such as "--frames: bad value".
void SetError(std::string& error, const char* option, const char* problem)
{
    error = option;
    error += ": ";
    error += problem;
}
} // namespace

bool ParseHostOptions(int argc, char** argv, HostOptions& options, std::string& error)
{
    options.m_PlayerLibrary = ZELTA_DEFAULT_PLAYER_LIBRARY;
    options.m_GamepadLibrary = ZELTA_DEFAULT_GAMEPAD_LIBRARY;
    // Done even when the options are not given, because the initial "." is relative.
    options.m_ApplicationPath = AbsoluteFolder(options.m_ApplicationPath.c_str());
    options.m_StoragePath = AbsoluteFolder(options.m_StoragePath.c_str());
    for (int i = 1; i < argc; ++i)
    {
        const char* option = argv[i];
        if (std::strcmp(option, "--") == 0)
        {
            // For "host --frames 5 -- -x" the "--" is argument 3 and the start becomes 4. A "--"
            // in last place gives 0, which is free to mean "none" because argument 0 is the
            // program name.
            options.m_PlayerArgumentStart = i + 1 < argc ? i + 1 : 0;
            return true;
        }
        if (std::strcmp(option, "--help") == 0 || std::strcmp(option, "-h") == 0)
        {
            // Parsing goes on after the help flag, so a bad option later on the line still makes
            // the call fail.
            options.m_Help = true;
            continue;
        }
        if (std::strcmp(option, "--window") == 0 || std::strcmp(option, "--headless") == 0)
        {
            // One field serves both flags, so the later one on the line wins.
            options.m_Window = std::strcmp(option, "--window") == 0;
            continue;
        }
        if (std::strcmp(option, "--no-event-manager") == 0)
        {
            options.m_NoEventManager = true;
            continue;
        }
        if (std::strcmp(option, "--sdl-init-fails") == 0)
        {
            options.m_SDLInitFails = true;
            continue;
        }
        if (std::strcmp(option, "--video-mode-fails") == 0)
        {
            options.m_VideoModeFails = true;
            continue;
        }
        // Every other option takes a value.
        // "--" ends the host's options, so it is never taken as a value.
        const char* value = i + 1 < argc && std::strcmp(argv[i + 1], "--") != 0 ? argv[i + 1] : nullptr;
        // In the chain below, && keeps a null value from being used, and the comma operator does
        // the assignment and then yields the verdict: "*value != '\0'" refuses an empty path,
        // while "true" accepts whatever was assigned.
        bool known = true;
        bool valid = value != nullptr;
        // ParseInteger writes 64 bits, so a number meant for an int field lands here first and is
        // narrowed once its range is checked.
        int64_t number = 0;
        if (std::strcmp(option, "--player") == 0)
            valid = valid && (options.m_PlayerLibrary = value, *value != '\0');
        else if (std::strcmp(option, "--gamepad-library") == 0)
            valid = valid && (options.m_GamepadLibrary = std::strcmp(value, "none") == 0 ? "" : value, true);
        else if (std::strcmp(option, "--app") == 0)
            valid = valid && (options.m_ApplicationPath = AbsoluteFolder(value), true);
        else if (std::strcmp(option, "--storage") == 0)
            valid = valid && (options.m_StoragePath = AbsoluteFolder(value), true);
        else if (std::strcmp(option, "--frames") == 0)
            valid = valid && ParseInteger(value, 0, INT64_MAX, options.m_QuitAfterFrames);
        else if (std::strcmp(option, "--seconds") == 0)
            valid = valid && ParseSeconds(value, options.m_QuitAfterSeconds);
        else if (std::strcmp(option, "--screenshot") == 0)
            valid = valid && (options.m_ScreenshotPath = value, *value != '\0');
        else if (std::strcmp(option, "--at-frame") == 0)
            valid = valid && ParseInteger(value, 0, INT64_MAX, options.m_ScreenshotAtFrame);
        else if (std::strcmp(option, "--screenshot-timeout") == 0)
            valid = valid && ParseSeconds(value, options.m_ScreenshotTimeoutSeconds);
        else if (std::strcmp(option, "--input") == 0)
            valid = valid && (options.m_InputPath = value, *value != '\0');
        else if (std::strcmp(option, "--host-version") == 0)
            valid = valid && ParseInteger(value, 0, UINT32_MAX, options.m_HostVersion);
        else if (std::strcmp(option, "--host-kinds") == 0)
            valid = valid && ParseKinds(value, options);
        else if (std::strcmp(option, "--gesture-state") == 0)
            valid = valid && ParseInteger(value, INT32_MIN, INT32_MAX, number) &&
                    (options.m_GestureState = static_cast<int>(number), true);
        else
            known = false;
        // Tested before valid, so an unknown option at the end of the line is reported as unknown
        // and not as lacking a value.
        if (!known)
        {
            SetError(error, option, "unknown option (see --help)");
            return false;
        }
        if (!valid)
        {
            SetError(error, option, value == nullptr ? "needs a value" : "bad value");
            return false;
        }
        // Steps over the value just used. The flags above continue before reaching this, as they
        // take up one argument only.
        ++i;
    }
    return true;
}

void PrintHostUsage()
{
    // This is a printf format: the two %s are filled in order by the player and gamepad names, and
    // a literal percent sign in the text would have to be doubled. The other defaults are written
    // out by hand and must be kept in step with the code that sets them.
    std::printf(
        "Usage: zelta-tvhost [options] [-- player arguments...]\n"
        "Loads the player library, hands it the player arguments through SetupArgv, calls\n"
        "Game_Main(application folder, storage folder) on the main thread and exits with its result.\n"
        "\n"
        "  --player PATH           player library (default %s)\n"
        "  --gamepad-library PATH  gamepad client library loaded before the player, so that the\n"
        "                          player's dlopen(\"libSefClientGamepad.so\") finds it; \"none\" skips\n"
        "                          it (default %s)\n"
        "  --app DIR               application folder, first argument of Game_Main (default .)\n"
        "  --storage DIR           application storage folder, second argument (default .)\n"
        "  --frames N              call Quit() once N frames have been presented; frames are counted\n"
        "                          as buffer swaps of the SDL layer\n"
        "  --seconds S             call Quit() S seconds after Game_Main was entered\n"
        "                          (with both, whichever comes first; a screenshot already asked for\n"
        "                          is waited for first)\n"
        "  --screenshot PATH       ask the player for a screenshot (GetScreenshotFilePath, from\n"
        "                          another thread) and copy the file it wrote to PATH\n"
        "  --at-frame N            ... once N frames have been presented (default 1; 0 asks at once,\n"
        "                          which may be before the player has set up its folders)\n"
        "  --screenshot-timeout S  fail when the player has not answered within S seconds (default 10)\n"
        "  --input FILE            replay timed key events; one event a line, \"TIME_MS down|up KEY\",\n"
        "                          TIME_MS counted from the entry into Game_Main, KEY a remote key name\n"
        "                          (up, down, left, right, ok, enter, back, exit, smarthub) or a key\n"
        "                          code number; blank lines and lines starting with '#' are skipped\n"
        "  --window | --headless   a window on the X display, or an off-screen surface (default)\n"
        "  --host-version N        the platform version the host reports (default 1001)\n"
        "  --no-event-manager      the host offers no event manager\n"
        "  --sdl-init-fails        SDL_Init fails, as when the platform cannot start SDL\n"
        "  --video-mode-fails      every SDL_SetVideoMode fails, so no graphics device can be made\n"
        "  --host-kinds K,K,...    the host event kinds available (default 3,7; \"none\" for none)\n"
        "  --gesture-state N       the gesture recognition state the host reports (default 0)\n"
        "  --help                  this text\n"
        "\n"
        "Exit status: the result of Game_Main (0 quit, 100 Smart Hub key, 1 start-up refused,\n"
        "255 for -1), or 2 when the host itself fails (bad option, missing library or symbol, bad\n"
        "input file, screenshot not answered in time or not written).\n",
        ZELTA_DEFAULT_PLAYER_LIBRARY, ZELTA_DEFAULT_GAMEPAD_LIBRARY);
}
