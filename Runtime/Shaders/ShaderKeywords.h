#pragma once
// Shader keywords: a process-wide table of at most 256 names, the built-ins first, and 256-bit sets.
#include <bitset>
#include <string>

constexpr int kMaxShaderKeywords = 256;
// What registering a keyword past the limit gives: no bit, so it never switches a real keyword on.
constexpr int kInvalidShaderKeyword = -1;

using ShaderKeywordSet = std::bitset<kMaxShaderKeywords>;

// The table behind the process-wide functions below; tests make their own to reach the limit.
class ShaderKeywordRegistry
{
public:
    ShaderKeywordRegistry();
    ~ShaderKeywordRegistry();
    ShaderKeywordRegistry(const ShaderKeywordRegistry&) = delete;
    ShaderKeywordRegistry& operator=(const ShaderKeywordRegistry&) = delete;
    int Create(const std::string& name);
    std::string GetName(int index);
    int GetCount();

private:
    struct Impl;
    Impl* m_Impl;
};

namespace keywords
{
// The index of `name`, registering it on first use; kInvalidShaderKeyword (logged) past the limit.
int Create(const std::string& name);
// Empty when the index is not registered.
std::string GetKeywordName(int index);
int GetKeywordCount();
void StringToKeywordSet(const std::string& text, ShaderKeywordSet& set);
void KeywordSetToString(const ShaderKeywordSet& set, std::string& text);
} // namespace keywords
