/*
 * Translates between key codes and key names through one shared table, built on the first lookup
 * and kept until clean-up. Fill writes names into an array indexed by code, one code range after
 * another, then derives the name-to-code map from that array so that both directions agree.
 * Lookups fetch the table under a mutex but read it after the lock is released. Code 0 doubles as
 * the answer for a name that is not found.
 */
#include "Runtime/Input/KeyCodes.h"

#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
struct NameHash
{
    size_t operator()(const ZeltaStr& name) const { return std::hash<std::string_view>()(name); }
};

struct KeyNameTable
{
    // Indexed by key code; an empty string marks a code without a name.
    std::array<ZeltaStr, kKeyCount> names;
    std::unordered_map<ZeltaStr, int, NameHash, std::equal_to<ZeltaStr>,
                       stl_allocator<std::pair<const ZeltaStr, int>, kMemInputId>>
        codes;
};

const char* const kFixedNames[][2] = {
    {"8", "backspace"}, {"9", "tab"},     {"12", "clear"}, {"13", "return"},
    {"19", "pause"},    {"27", "escape"}, {"32", "space"}, {"127", "delete"},
};

const char* const kKeypadNames[] = {"[0]", "[1]", "[2]", "[3]", "[4]", "[5]", "[6]", "[7]",
                                    "[8]", "[9]", "[.]", "[/]", "[*]", "[-]", "[+]"};
const char* const kNavigationNames[] = {"enter",  "equals", "up",  "down",    "right",    "left",
                                        "insert", "home",   "end", "page up", "page down"};
const char* const kModifierNames[] = {
    "numlock",     "caps lock", "scroll lock", "right shift", "left shift",   "right ctrl",
    "left ctrl",   "right alt", "left alt",    "right cmd",   "left cmd",     "left super",
    "right super", "alt gr",    "compose",     "help",        "print screen", "sys req",
    "break",       "menu",      "power",       "euro",        "undo"};
const char* const kPunctuationNames[] = {"[", "\\", "]", "^", "_", "`"};

// Built once; lookups from any thread after that only read it.
std::mutex s_TableMutex;
std::unique_ptr<KeyNameTable> s_Table;

void Fill(KeyNameTable& table)
{
    auto set = [&table](int code, const ZeltaStr& name) { table.names[code] = name; };
    for (const auto& entry : kFixedNames)
        set(std::atoi(entry[0]), entry[1]);
    // These characters name themselves, so 48 becomes "0". Code 37 is left out: KeyToString(37) is
    // empty and "%" looks up as 0.
    for (int code = 33; code <= 64; ++code)
        if (code != 37)
            set(code, ZeltaStr(1, static_cast<char>(code)));
    for (int i = 0; i < 6; ++i)
        set(91 + i, kPunctuationNames[i]);
    // Only the lower-case letters get names, so "a" yields 97 while "A" yields 0.
    for (int code = 'a'; code <= 'z'; ++code)
        set(code, ZeltaStr(1, static_cast<char>(code)));
    for (int i = 0; i < 96; ++i)
        set(160 + i, Format("world %d", i));
    for (int i = 0; i < 15; ++i)
        set(256 + i, kKeypadNames[i]);
    for (int i = 0; i < 11; ++i)
        set(271 + i, kNavigationNames[i]);
    for (int i = 0; i < 15; ++i)
        set(282 + i, Format("f%d", i + 1));
    for (int i = 0; i < 23; ++i)
        set(300 + i, kModifierNames[i]);
    for (int i = 0; i < kMouseButtonCount; ++i)
        set(kKeyMouse0 + i, Format("mouse %d", i));
    // The loop bounds match the range JoystickButtonKey accepts; a rejected pair would return 0
    // and put its name in slot 0.
    for (int joystick = 0; joystick < kJoystickCount; ++joystick)
        for (int button = 0; button < kJoystickButtonsPerJoystick; ++button)
            set(JoystickButtonKey(joystick, button), GetJoystickButtonName(joystick, button));
    // Unnamed codes stay out of the map so that "" finds nothing. emplace keeps an existing entry,
    // so a name used twice would map to its lowest code.
    for (int code = 0; code < kKeyCount; ++code)
        if (!table.names[code].empty())
            table.codes.emplace(table.names[code], code);
}

// The reference outlives the lock, so CleanupKeyNameMapping must run only when no caller still
// uses the table or a name returned by KeyToString.
const KeyNameTable& GetTable()
{
    std::lock_guard<std::mutex> lock(s_TableMutex);
    if (!s_Table)
    {
        s_Table = std::make_unique<KeyNameTable>();
        // Runs with the mutex held. Fill must not call StringToKey or KeyToString, which would
        // lock the same non-recursive mutex again.
        Fill(*s_Table);
    }
    return *s_Table;
}
} // namespace

void SetupKeyNameMapping()
{
    GetTable();
}

void CleanupKeyNameMapping()
{
    std::lock_guard<std::mutex> lock(s_TableMutex);
    s_Table.reset();
}

int StringToKey(const ZeltaStr& name)
{
    const KeyNameTable& table = GetTable();
    auto found = table.codes.find(name);
    return found == table.codes.end() ? 0 : found->second;
}

int StringToKey(const char* name)
{
    return name == nullptr ? 0 : StringToKey(ZeltaStr(name));
}

const ZeltaStr& KeyToString(int code)
{
    static const ZeltaStr s_Empty;
    if (code < 0 || code >= kKeyCount)
        return s_Empty;
    return GetTable().names[code];
}

ZeltaStr GetJoystickButtonName(int joystick, int button)
{
    if (joystick == 0)
        return Format("joystick button %d", button);
    return Format("joystick %d button %d", joystick, button);
}

int JoystickButtonToKey(const ZeltaStr& name)
{
    return StringToKey(name);
}

int JoystickButtonKey(int joystick, int button)
{
    if (joystick < 0 || joystick >= kJoystickCount || button < 0 || button >= kJoystickButtonsPerJoystick)
        return 0;
    // Joystick 2, button 3 gives 330 + 20 * 2 + 3 = 373; the last pair, 11 and 19, gives 569.
    return kKeyJoystickButtonFirst + kJoystickButtonsPerJoystick * joystick + button;
}
