#pragma once
// ASCII comparisons and small string helpers used on names and keys. Case-insensitive forms fold
// only 'A'..'Z'; every other byte compares by its unsigned value.
#include <cstddef>
#include <string_view>

#include "Runtime/Core/ZeltaStr.h"

inline char ToLowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
inline char ToUpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool BeginsWith(std::string_view text, std::string_view prefix);
bool BeginsWithCaseInsensitive(std::string_view text, std::string_view prefix);
bool EndsWith(std::string_view text, std::string_view suffix);
bool EndsWithCaseInsensitive(std::string_view text, std::string_view suffix);

// Negative, zero or positive like strcmp. A null text sorts before every other text.
int StrCmp(const char* a, const char* b);
int StrICmp(const char* a, const char* b);
// At most count characters.
int StrNICmp(const char* a, const char* b, size_t count);

// Removes the characters of `chars` from both ends.
ZeltaStr TrimChars(std::string_view text, std::string_view chars);
// An optional '+' or '-' followed by at least one decimal digit, and nothing else.
bool IsStringNumber(std::string_view text);

ZeltaStr ToLower(std::string_view text);
ZeltaStr ToUpper(std::string_view text);
