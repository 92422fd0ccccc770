/*
 * Turns the render-state lines of a pass into values of its SerializedShaderState.
 * IsPassStateDirective tells the importer whether a line is of this kind, and ParsePassStateLine
 * then checks its word count and reads each word, through a table of names, as a number or as a
 * set of colour letters. A word in square brackets is stored as a property name instead of a
 * constant. The functions share no state: the result goes to the caller's structure and a message
 * to `error`. On failure the state may be partly changed, so it should not be used.
 */
#include "Tools/Build/ShaderPassState.h"

#include <cstdlib>
#include <strings.h>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

namespace
{
// One word a directive accepts and its constant, held as a float because
// SerializedShaderFloatValue is built from one.
struct NamedValue
{
    const char* name;
    float value;
};

const NamedValue kBlendFactors[] = {{"Zero", kBlendZero},
                                    {"One", kBlendOne},
                                    {"DstColor", kBlendDstColor},
                                    {"SrcColor", kBlendSrcColor},
                                    {"OneMinusDstColor", kBlendOneMinusDstColor},
                                    {"SrcAlpha", kBlendSrcAlpha},
                                    {"OneMinusSrcColor", kBlendOneMinusSrcColor},
                                    {"DstAlpha", kBlendDstAlpha},
                                    {"OneMinusDstAlpha", kBlendOneMinusDstAlpha},
                                    {"SrcAlphaSaturate", kBlendSrcAlphaSaturate},
                                    {"OneMinusSrcAlpha", kBlendOneMinusSrcAlpha}};
const NamedValue kBlendOps[] = {{"Add", kBlendOpAdd},
                                {"Sub", kBlendOpSub},
                                {"RevSub", kBlendOpRevSub},
                                {"Min", kBlendOpMin},
                                {"Max", kBlendOpMax}};
// "Off" is a choice of its own, kFuncDisabled, and not another spelling of "Always".
const NamedValue kCompares[] = {
    {"Never", kFuncNever},   {"Less", kFuncLess},       {"Equal", kFuncEqual},
    {"LEqual", kFuncLEqual}, {"Greater", kFuncGreater}, {"NotEqual", kFuncNotEqual},
    {"GEqual", kFuncGEqual}, {"Always", kFuncAlways},   {"Off", kFuncDisabled}};
const NamedValue kCullModes[] = {{"Back", kCullBack}, {"Front", kCullFront}, {"Off", kCullOff}};
const NamedValue kSwitches[] = {{"On", 1}, {"Off", 0}};

// Joins the names for an error message, so the list shown follows the table: kCullModes gives
// "Back, Front, Off".
std::string Choices(const NamedValue* table, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += (i ? ", " : "") + std::string(table[i].name);
    return text;
}

// A word is a constant from `table` (any case), or "[_Property]": the value of a material property
// read when the pass is set.
template <size_t N>
bool ParseValue(const std::string& directive, const std::string& word, const NamedValue (&table)[N],
                SerializedShaderFloatValue& out, std::string& error)
{
    // The length test makes "[]" fall through to the table and fail there, since it names no
    // property. "[_SrcBlend]" has 11 characters and the 9 between the brackets become the name.
    if (word.size() > 2 && word.front() == '[' && word.back() == ']')
    {
        out.name = word.substr(1, word.size() - 2);
        return true;
    }
    for (const NamedValue& entry : table)
    {
        // Compared without regard to case, so "srcalpha" finds "SrcAlpha".
        if (strcasecmp(entry.name, word.c_str()) == 0)
        {
            // Replaces the whole value and not just its number, so a property name set by an
            // earlier line of the same pass is replaced as well.
            out = SerializedShaderFloatValue(entry.value);
            return true;
        }
    }
    error = directive + ": '" + word + "' is not one of " + Choices(table, N) + " or a [_Property]";
    return false;
}

bool ParseNumber(const std::string& directive, const std::string& word, SerializedShaderFloatValue& out,
                 std::string& error)
{
    if (word.size() > 2 && word.front() == '[' && word.back() == ']')
    {
        out.name = word.substr(1, word.size() - 2);
        return true;
    }
    char* end = nullptr;
    const float value = std::strtof(word.c_str(), &end);
    // Fails when no digits were read or something follows the number: "1.5f" stops at the 'f' and
    // is refused.
    if (end == word.c_str() || *end != '\0')
    {
        error = directive + ": '" + word + "' is not a number or a [_Property]";
        return false;
    }
    out = SerializedShaderFloatValue(value);
    return true;
}

// Builds a bit mask from letters, "0" meaning that no channel is written. "RGB" sets three bits
// and leaves alpha out. Unlike the table names, the letters must be upper case.
bool ParseColorMask(const std::string& word, SerializedShaderFloatValue& out, std::string& error)
{
    if (word.size() > 2 && word.front() == '[' && word.back() == ']')
    {
        out.name = word.substr(1, word.size() - 2);
        return true;
    }
    int mask = 0;
    if (word != "0")
    {
        for (char c : word)
        {
            const int bit = c == 'R'   ? kColorWriteR
                            : c == 'G' ? kColorWriteG
                            : c == 'B' ? kColorWriteB
                            : c == 'A' ? kColorWriteA
                                       : 0;
            // Refuses a letter outside the set and also a repeated one: in "RR" the second R finds
            // its bit already in the mask.
            if (bit == 0 || (mask & bit) != 0)
            {
                error = "#colormask: '" + word + "' is not 0 or a set of the letters R, G, B and A";
                return false;
            }
            mask |= bit;
        }
    }
    out = SerializedShaderFloatValue(float(mask));
    return true;
}

// Counts the words after the directive, so `words` must hold at least the directive itself; with
// an empty list the unsigned subtraction would wrap around. "#offset 1" has one value where two
// are needed and gives "#offset takes a factor and units".
bool NeedWords(const std::vector<std::string>& words, size_t least, size_t most, const char* form,
               std::string& error)
{
    if (words.size() - 1 < least || words.size() - 1 > most)
    {
        error = words[0] + " takes " + form;
        return false;
    }
    return true;
}
} // namespace

// The names here must match the branches of ParsePassStateLine. A directive missing from this list
// would be taken for GLSL and end up in the program's source. The match is exact, case included.
bool IsPassStateDirective(const std::string& directive)
{
    for (const char* name : {"#blend", "#blendop", "#zwrite", "#ztest", "#cull", "#colormask", "#offset"})
    {
        if (directive == name)
            return true;
    }
    return false;
}

// `words` must not be empty. Each branch calls NeedWords first, and the short-circuit then keeps
// words[1] and words[2] from being read when they are not there.
bool ParsePassStateLine(const std::vector<std::string>& words, SerializedShaderState& state,
                        std::string& error)
{
    const std::string& directive = words[0];
    // Blend factors, operations and the colour mask go to the first entry of rtBlend only.
    SerializedShaderRTBlendState& blend = state.rtBlend[0];
    if (directive == "#blend")
    {
        if (!NeedWords(words, 1, 4, "Off, or a source and destination factor (and two more for alpha)",
                       error))
            return false;
        // The directive counts too: size 2 is one value, 3 two factors, 5 four factors.
        if (words.size() == 2)
        {
            if (strcasecmp(words[1].c_str(), "off") != 0)
            {
                error = "#blend takes Off, or a source and destination factor (and two more for alpha)";
                return false;
            }
            // Blending off is written as the factors One and Zero: with the Add operation, source
            // * 1 + destination * 0 is simply the source colour.
            blend.srcBlend = blend.srcBlendAlpha = SerializedShaderFloatValue(kBlendOne);
            blend.destBlend = blend.destBlendAlpha = SerializedShaderFloatValue(kBlendZero);
            return true;
        }
        // Three values are within the 1 to 4 that NeedWords let through but fit neither form, so
        // they are refused separately.
        if (words.size() == 4)
        {
            error = "#blend takes two factors, or four with the alpha ones";
            return false;
        }
        if (!ParseValue(directive, words[1], kBlendFactors, blend.srcBlend, error) ||
            !ParseValue(directive, words[2], kBlendFactors, blend.destBlend, error))
            return false;
        if (words.size() == 5)
            return ParseValue(directive, words[3], kBlendFactors, blend.srcBlendAlpha, error) &&
                   ParseValue(directive, words[4], kBlendFactors, blend.destBlendAlpha, error);
        // With two factors, alpha blends like colour. The whole value is copied, so a [_Property]
        // name given for colour drives alpha too.
        blend.srcBlendAlpha = blend.srcBlend;
        blend.destBlendAlpha = blend.destBlend;
        return true;
    }
    if (directive == "#blendop")
    {
        if (!NeedWords(words, 1, 2, "an operation (and one for alpha)", error) ||
            !ParseValue(directive, words[1], kBlendOps, blend.blendOp, error))
            return false;
        if (words.size() == 3)
            return ParseValue(directive, words[2], kBlendOps, blend.blendOpAlpha, error);
        // As with the factors, one operation serves both colour and alpha.
        blend.blendOpAlpha = blend.blendOp;
        return true;
    }
    if (directive == "#zwrite")
        return NeedWords(words, 1, 1, "On or Off", error) &&
               ParseValue(directive, words[1], kSwitches, state.zWrite, error);
    if (directive == "#ztest")
        return NeedWords(words, 1, 1, "a comparison", error) &&
               ParseValue(directive, words[1], kCompares, state.zTest, error);
    if (directive == "#cull")
        return NeedWords(words, 1, 1, "Back, Front or Off", error) &&
               ParseValue(directive, words[1], kCullModes, state.culling, error);
    if (directive == "#colormask")
        return NeedWords(words, 1, 1, "0 or a set of the letters R, G, B and A", error) &&
               ParseColorMask(words[1], blend.colMask, error);
    // Factor and units are free numbers and not names, hence ParseNumber; either may still be a
    // [_Property].
    if (directive == "#offset")
        return NeedWords(words, 2, 2, "a factor and units", error) &&
               ParseNumber(directive, words[1], state.offsetFactor, error) &&
               ParseNumber(directive, words[2], state.offsetUnits, error);
    // Reached only by a directive no branch above handles, so a name added to IsPassStateDirective
    // alone ends in this error.
    error = "unknown render-state line " + directive;
    return false;
}
