#pragma once
// Timed key events replayed by zelta-tvhost: one event a line, "TIME_MS down|up KEY".
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct InputScriptEvent
{
    int64_t m_TimeMs; // since the entry into Game_Main
    bool m_Down;
    int m_KeyCode; // the remote's platform key code
};

using InputScript = std::vector<InputScriptEvent>;

constexpr int64_t kInputScriptMaxTimeMs = 24LL * 60 * 60 * 1000;
constexpr size_t kInputScriptMaxEvents = 100000;
constexpr int kInputScriptMaxKeyCode = 65535;

// The remote key code of a name ("up", "ok", ...) or of a decimal number 0..65535; -1 when unknown.
int InputScriptKeyCode(const char* name, size_t length);

// Events in time order (events with the same time keep their file order). On a malformed line the
// result is false and `error` names the line; `events` is then empty.
bool ParseInputScript(const char* text, size_t size, InputScript& events, std::string& error);
