// GLSL shader files with a small header of our own (documented in README.md): directive lines
// starting with "#shader", "#property", "#tag", "#fallback", "#pass", "#passtag", "#sampler" and
// the pass's render states ("#blend", "#zwrite", ...);
// every other line belongs to the current pass's GLSL program, one text whose "#ifdef VERTEX" and
// "#ifdef FRAGMENT" blocks are its stages. Each pass is one program stored for both GLES platforms.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Shaders/GpuPrograms/ShaderBlob.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderQueue.h"
#include "Tools/Build/AssetImport.h"
#include "Tools/Build/BuildOutput.h"
#include "Tools/Build/ShaderPassState.h"

namespace
{
// One "#pass" while the text is read. `line` is where the pass began, so that a fault found after
// the last line can still be reported there.
struct ParsedPass
{
    std::string name;
    std::map<std::string, std::string> tags;
    GpuProgramDesc program;
    SerializedShaderState state;
    int line = 0;
};

// Splits at white space, keeps a quoted text as one word without its quotes, and stops at a word
// starting with "//". The importer calls it for GLSL lines too, but only to look at the first
// word; the program gets the untouched line.
std::vector<std::string> SplitWords(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (in >> word)
    {
        // A header line may end in a comment.
        if (word.compare(0, 2, "//") == 0)
            break;
        if (word[0] == '"')
        {
            // A quoted description runs to its closing quote.
            while (word.size() < 2 || word.back() != '"')
            {
                std::string more;
                if (!(in >> more))
                    break;
                word += " " + more;
            }
            word = word.substr(1, word.size() >= 2 ? word.size() - 2 : 0);
        }
        words.push_back(word);
    }
    return words;
}

// Reads `count` words from `first` on. Each word must be a number to its last character, so "1.5x"
// is refused. On failure `out` may be partly filled.
bool ParseNumbers(const std::vector<std::string>& words, size_t first, size_t count, float* out)
{
    if (words.size() < first + count)
        return false;
    for (size_t i = 0; i < count; ++i)
    {
        char* end = nullptr;
        out[i] = std::strtof(words[first + i].c_str(), &end);
        if (end == words[first + i].c_str() || *end != '\0')
            return false;
    }
    return true;
}

// Takes "#property name type defaults [description]". `error` must be empty on entry, because
// after the type branches a non-empty text is what signals failure.
bool ParseProperty(const std::vector<std::string>& words, SerializedProperty& property, std::string& error)
{
    if (words.size() < 3)
    {
        error = "#property needs a name and a type";
        return false;
    }
    property.m_Name = words[1];
    const std::string& type = words[2];
    // Index of the first word after the default values, where the optional description sits. For
    // `#property _Gloss range 0.5 0 1 "Gloss amount"` it goes from 3 to 6, and words[6] is the
    // description; an eighth word would be an error.
    size_t used = 3;
    if (type == "float")
    {
        property.m_Type = kSerializedPropFloat;
        used += 1;
        if (!ParseNumbers(words, 3, 1, property.m_DefValue))
            error = "a float property needs its default value";
    }
    else if (type == "range")
    {
        property.m_Type = kSerializedPropRange;
        used += 3;
        if (!ParseNumbers(words, 3, 3, property.m_DefValue))
            error = "a range property needs its default, minimum and maximum";
    }
    else if (type == "color" || type == "vector")
    {
        property.m_Type = type == "color" ? kSerializedPropColor : kSerializedPropVector;
        used += 4;
        if (!ParseNumbers(words, 3, 4, property.m_DefValue))
            error = "a " + type + " property needs four numbers";
    }
    else if (type == "texture")
    {
        property.m_Type = kSerializedPropTexture;
        used += 1;
        if (words.size() < 4 ||
            (words[3] != "white" && words[3] != "black" && words[3] != "grey" && words[3] != "bump"))
            error = "a texture property needs its default: white, black, grey or bump";
        else
            property.m_DefTexture.m_DefaultName = words[3];
    }
    else
        error = "unknown property type '" + type + "' (float, range, color, vector, texture)";
    if (!error.empty())
        return false;
    if (words.size() > used)
        property.m_Description = words[used];
    if (words.size() > used + 1)
    {
        error = "#property has more words than it takes (quote the description)";
        return false;
    }
    return true;
}
} // namespace

Shader* ImportShader(const ZeltaStr& path, const rapidjson::Value&, ZeltaStr& error)
{
    dynamic_array<uint8_t> bytes(kMemTools);
    if (!ReadWholeFile(path, bytes))
    {
        error = "cannot read '" + path + "'";
        return nullptr;
    }
    return ImportShaderText(path, reinterpret_cast<const char*>(bytes.data()), bytes.size(), error);
}

Shader* ImportShaderText(const ZeltaStr& path, const char* text, size_t size, ZeltaStr& error)
{
    SerializedShader form;
    SerializedSubShader sub;
    std::vector<ParsedPass> passes;
    // The text is copied with its explicit size, so it needs no terminating zero.
    std::istringstream lines(std::string(text, size));
    std::string line;
    int number = 0;
    // Holds `number` by reference, so the message names the line being read at the moment of the
    // call. The null it returns lets the callers fail in one statement.
    auto fail = [&](const std::string& what)
    {
        error = path + ":" + std::to_string(number).c_str() + ": " + what.c_str();
        return nullptr;
    };
    // Known directives are handled one by one; any other line goes to the latest pass's source.
    // GLSL's own "#ifdef" or "#version" lines therefore reach the program unchanged. Before the
    // first pass only blank and comment lines are allowed besides directives.
    while (std::getline(lines, line))
    {
        ++number;
        const std::vector<std::string> words = SplitWords(line);
        const std::string directive = words.empty() ? std::string() : words[0];
        if (directive == "#shader")
        {
            if (words.size() != 2)
                return fail("#shader takes one name (quote it when it has spaces)");
            form.m_Name = words[1];
        }
        else if (directive == "#property")
        {
            SerializedProperty property;
            std::string problem;
            if (!ParseProperty(words, property, problem))
                return fail(problem);
            form.m_PropInfo.m_Props.push_back(property);
        }
        else if (directive == "#tag" || directive == "#passtag")
        {
            if (words.size() != 3)
                return fail(directive + " takes a key and a value");
            // Without a pass, passes.back() below would have nothing to refer to; the sampler and
            // render-state branches check for the same reason.
            if (directive == "#passtag" && passes.empty())
                return fail("#passtag before the first #pass");
            int queue = 0;
            // The parsed queue number is not kept: the call only rejects a bad value now, and the
            // tag is stored as text. Pass tags skip this test.
            if (directive == "#tag" && words[1] == "Queue" && !Tessark::ParseQueueAndOffset(words[2], queue))
                return fail("the Queue tag takes Background, Geometry, AlphaTest, Transparent or Overlay, "
                            "optionally with +N or -N");
            (directive == "#tag" ? sub.m_Tags.tags : passes.back().tags)[words[1]] = words[2];
        }
        else if (directive == "#fallback")
        {
            if (words.size() != 2)
                return fail("#fallback takes one shader name");
            form.m_FallbackName = words[1];
        }
        else if (directive == "#pass")
        {
            // From here on, samplers, pass tags, render states and GLSL lines belong to this pass,
            // until the next "#pass". The name is optional and empty when left out.
            passes.push_back(ParsedPass());
            passes.back().name = words.size() > 1 ? words[1] : "";
            passes.back().line = number;
        }
        else if (directive == "#sampler")
        {
            if (passes.empty() || words.size() != 3)
                return fail("#sampler takes a sampler name and a texture unit, inside a #pass");
            GpuProgramSamplerBinding binding;
            binding.name = words[1];
            binding.samplerUnit = std::atoi(words[2].c_str());
            passes.back().program.samplers.push_back(binding);
        }
        else if (IsPassStateDirective(directive))
        {
            if (passes.empty())
                return fail(directive + " before the first #pass");
            std::string problem;
            if (!ParsePassStateLine(words, passes.back().state, problem))
                return fail(problem);
        }
        else if (!passes.empty())
            passes.back().program.source += line + "\n";
        else if (!words.empty() && words[0].compare(0, 2, "//") != 0)
            return fail("GLSL before the first #pass");
    }
    if (passes.empty())
        return fail("the shader has no #pass");
    // Both lists grow by one entry per pass, so index p means the same pass on either platform and
    // a single blob index serves both.
    std::vector<std::vector<uint8_t>> gles3, gles2;
    for (size_t p = 0; p < passes.size(); ++p)
    {
        const ParsedPass& parsed = passes[p];
        if (parsed.program.source.find("VERTEX") == std::string::npos ||
            parsed.program.source.find("FRAGMENT") == std::string::npos)
        {
            // Moves the reported position from the end of the text back to the line of the
            // offending "#pass".
            number = parsed.line;
            return fail("the pass needs \"#ifdef VERTEX\" and \"#ifdef FRAGMENT\" blocks");
        }
        gles3.emplace_back();
        WriteGlesProgramData(kShaderGpuProgramGLES3, parsed.program, gles3.back());
        gles2.emplace_back();
        WriteGlesProgramData(kShaderGpuProgramGLES2, parsed.program, gles2.back());
        SerializedPass pass;
        pass.m_Name = parsed.name;
        pass.m_Tags.tags = parsed.tags;
        pass.m_State = parsed.state;
        pass.m_State.m_Name = parsed.name;
        // The vertex and fragment stages refer to the same blob entry, because one program text
        // holds both. The second pass, for example, uses index 1 for both of its stages.
        SerializedSubProgram program;
        program.m_BlobIndex = uint32_t(p);
        pass.progVertex.m_SubPrograms.push_back(program);
        pass.progFragment.m_SubPrograms.push_back(program);
        sub.m_Passes.push_back(std::move(pass));
    }
    form.m_SubShaders.push_back(std::move(sub));
    // Made only once the whole text has been accepted, so the failures above have no object to
    // clean up. After this point a failure must destroy it, as the branch below does.
    Shader* shader =
        static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kObjectCreateDefault));
    shader->Reset();
    if (!AddPlatformBlob(shader->GetBlobs(), kShaderCompPlatformGLES3Plus, BuildProgramBlock(gles3)) ||
        !AddPlatformBlob(shader->GetBlobs(), kShaderCompPlatformGLES20, BuildProgramBlock(gles2)))
    {
        DestroySingleObject(shader);
        error = "the programs of '" + path + "' could not be stored";
        return nullptr;
    }
    // The form is moved in last, when both platform blobs are stored; the caller receives the
    // finished shader.
    shader->GetParsedForm() = std::move(form);
    return shader;
}
