/*
 * Tests the typed key and value store behind the preferences, from its in-memory rules through its
 * XML text to files on disk. The first tests need only strings, while those built on the fixture
 * get a temporary folder of their own. Outside programs (xmllint, python3 and base64) give a
 * second opinion on the written format. Forked children are killed or starved of file space in the
 * middle of a save, and the parent then checks that the path still holds one complete text. The
 * random test depends on those programs being on the path.
 */
#include "Runtime/Misc/PlayerPrefs.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "Runtime/Misc/Base64.h"
#include "Runtime/Misc/XmlOptions.h"
#include "Tests/Runtime/BaseClasses/LogCapture.h"

namespace
{
class PrefsFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array, and the
        // folder name is only known after the call.
        char pattern[] = "/tmp/zelta-prefs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        m_Path = m_Folder + "/PlayerPrefs";
    }
    void TearDown() override
    {
        // Removes the whole tree, which also clears the temporary files that killed saves leave
        // behind.
        const std::string command = "rm -rf '" + m_Folder + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }

    std::string ReadFile(const std::string& path) const
    {
        // Binary mode keeps every byte as stored. A file that cannot be opened reads as an empty
        // string, so comparing with non-empty text also catches a missing file.
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void WriteFile(const std::string& path, const std::string& text) const
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    // Runs `command` and returns its standard output; the exit status goes to `status`.
    static std::string Run(const std::string& command, int& status)
    {
        std::string output;
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr)
        {
            // Differs from the 0 that callers compare with, so a shell that could not be started
            // counts as a failure.
            status = -1;
            return output;
        }
        char buffer[4096];
        size_t read;
        // Reads to the end of the output before closing, so the command is not cut off by a broken
        // pipe. Appending by count keeps NUL bytes.
        while ((read = fread(buffer, 1, sizeof(buffer), pipe)) != 0)
            output.append(buffer, read);
        // This is a wait status, not a plain exit code; it is 0 only when the shell ended normally
        // with code 0.
        status = pclose(pipe);
        return output;
    }

    std::string m_Folder;
    std::string m_Path;
};

TEST(XmlOptions, KindsReplaceEachOtherAndGettersWantTheSameKind)
{
    XmlOptions options;
    EXPECT_FALSE(options.GetModified());
    options.SetFloat("f", 1.5f);
    // The key holds a float, so asking for an int gives the default 9, not a converted 1.
    EXPECT_EQ(options.GetInt("f", 9), 9);
    EXPECT_TRUE(options.HasValue("f"));
    EXPECT_EQ(options.GetFloat("f", 0.0f), 1.5f);
    options.SetInt("k", 3);
    // One key has one value of one kind: the string replaces the int 3, which is why GetInt falls
    // back to 7 below.
    options.SetString("k", "text");
    EXPECT_EQ(options.GetInt("k", 7), 7);
    EXPECT_EQ(options.GetString("k", ""), "text");
    EXPECT_EQ(options.GetString("missing", "default"), "default");
    EXPECT_TRUE(options.GetModified());
    options.DeleteValue("k");
    EXPECT_FALSE(options.HasValue("k"));
    options.DeleteAll();
    EXPECT_TRUE(options.GetValues().empty());

    // Deleting what is not there must not raise the modified flag, or an unchanged store would
    // look as if it had something to save.
    XmlOptions untouched;
    untouched.DeleteValue("missing");
    untouched.DeleteAll();
    EXPECT_FALSE(untouched.GetModified());
}

TEST(XmlOptions, TheFileFormat)
{
    XmlOptions options;
    options.SetInt("b", -12);
    options.SetFloat("a", 0.5f);
    options.SetString("A", "hi");
    options.SetString("q\"&<", "");
    // Elements come out in byte order of their keys, not in the order they were set: "A" (65), "a"
    // (97), "b", then "q". String values are base64, so "hi" becomes "aGk=", while names are
    // XML-escaped.
    EXPECT_EQ(options.GetAsString(), "<zelta_prefs version_major=\"1\" version_minor=\"1\">\n"
                                     "\t<pref name=\"A\" type=\"string\">aGk=</pref>\n"
                                     "\t<pref name=\"a\" type=\"float\">0.5</pref>\n"
                                     "\t<pref name=\"b\" type=\"int\">-12</pref>\n"
                                     "\t<pref name=\"q&quot;&amp;&lt;\" type=\"string\"></pref>\n"
                                     "</zelta_prefs>");
}

// Floats were written with six significant digits and came back changed.
TEST(XmlOptions, FloatsReadBackBitForBit)
{
    // Covers the extremes, a subnormal, both zeros and both infinities, along with values that
    // need more than six digits: 1234567 cut to six would read back as 1234570.
    const float values[] = {0.1f,        1234567.0f,  3.14159265f,  1e-30f,   -2.5e38f,
                            FLT_MAX,     FLT_MIN,     FLT_TRUE_MIN, 0.0f,     -0.0f,
                            16777217.0f, 1.0f / 3.0f, INFINITY,     -INFINITY};
    XmlOptions written;
    for (size_t i = 0; i < std::size(values); ++i)
        written.SetFloat("f" + std::to_string(i), values[i]);
    XmlOptions read;
    ASSERT_TRUE(read.LoadFromText(written.GetAsString()));
    for (size_t i = 0; i < std::size(values); ++i)
    {
        // 42 is not among the values, so a key lost on the way shows up as a mismatch.
        const float back = read.GetFloat("f" + std::to_string(i), 42.0f);
        // Compares bytes because == treats 0.0f and -0.0f as equal and would miss a lost sign.
        EXPECT_EQ(std::memcmp(&back, &values[i], sizeof(float)), 0) << values[i] << " read as " << back;
    }
    // NaN gets its own check: only being NaN is required, not the same bit pattern.
    XmlOptions nan;
    nan.SetFloat("n", NAN);
    XmlOptions nanRead;
    ASSERT_TRUE(nanRead.LoadFromText(nan.GetAsString()));
    EXPECT_TRUE(std::isnan(nanRead.GetFloat("n", 0.0f)));
}

// An empty string was written as an element without text and dropped on reload.
TEST(XmlOptions, EmptyStringsSurviveAReload)
{
    XmlOptions written;
    written.SetString("empty", "");
    XmlOptions read;
    ASSERT_TRUE(read.LoadFromText(written.GetAsString()));
    ASSERT_TRUE(read.HasValue("empty"));
    EXPECT_EQ(read.GetString("empty", "default"), "");
    // Filling the store from text is not an edit, so the flag stays clear after a load.
    EXPECT_FALSE(read.GetModified());
}

TEST(XmlOptions, ReadingRules)
{
    XmlOptions options;
    // Set before loading to show that LoadFromText merges into the store: keys the text does not
    // mention keep their values, and so do all keys when a text is refused.
    options.SetInt("kept", 5);
    const char* text = "<prefs>\n"
                       "<pref name=\"s\" type=\"STRING\">plain</pref>\n"
                       "<pref name=\"i\" type=\"Int\">  -42xyz</pref>\n"
                       "<pref name=\"big\" type=\"int\">99999999999</pref>\n"
                       "<pref name=\"f\" type=\"float\">-1.5E+2junk</pref>\n"
                       "<pref name=\"odd\" type=\"double\">1</pref>\n"
                       "<pref type=\"int\">1</pref>\n"
                       "<pref name=\"notext\" type=\"int\"></pref>\n"
                       "<other name=\"x\" type=\"int\">1</other>\n"
                       "</prefs>";
    ASSERT_TRUE(options.LoadFromText(text));
    // No version attributes: strings are taken literally.
    EXPECT_EQ(options.GetString("s", ""), "plain");
    // Leading spaces are skipped and parsing stops at the first character that is no digit. The
    // type name "Int" matches whatever its case.
    EXPECT_EQ(options.GetInt("i", 0), -42);
    // 99999999999 does not fit in 32 bits and is clamped to the largest int instead of wrapping.
    EXPECT_EQ(options.GetInt("big", 0), 2147483647);
    EXPECT_EQ(options.GetFloat("f", 0.0f), -150.0f);
    EXPECT_FALSE(options.HasValue("odd"));
    // An empty element is dropped for an int, although for a string it is a valid empty value.
    EXPECT_FALSE(options.HasValue("notext"));
    EXPECT_FALSE(options.HasValue("x"));
    EXPECT_EQ(options.GetInt("kept", 0), 5);

    EXPECT_FALSE(options.LoadFromText("<unclosed>"));
    // Bytes that are not UTF-8, or characters no XML document holds, refuse the whole file (the
    // parser underneath used to read past its buffer on the first).
    EXPECT_FALSE(options.LoadFromText("<p version_major=\"1\" version_minor=\"1\"><pref name=\"\xFF\xFF"));
    EXPECT_FALSE(options.LoadFromText("<p><pref name=\"x\" type=\"int\">1</pref>\x01</p>"));
    // The NUL is added as a character because a C string would end there; the text after it has to
    // reach the loader for the refusal to mean anything.
    const std::string withNul = std::string("<p><pref name=\"n\" type=\"int\">1</pref></p>") + '\0' + "x";
    EXPECT_FALSE(options.LoadFromText(withNul));
    // One refused text held a complete "x" element ahead of its bad byte. The key is still absent,
    // so a refused text stores nothing, not even its good part.
    EXPECT_FALSE(options.HasValue("x"));
    EXPECT_FALSE(options.LoadFromText(""));
    EXPECT_EQ(options.GetInt("kept", 0), 5);
    // Decoding ends at the padding, so whatever follows "=" is ignored.
    EXPECT_EQ(std::string(Base64Decode("aGk=junk").c_str()), "hi");
    // Decoding also ends at a character outside the alphabet. "aG" carries 12 bits: the first 8
    // give "h" and the other 4 are dropped.
    EXPECT_EQ(std::string(Base64Decode("aG*k").c_str()), "h");
}

// Keys with control characters or bytes that are not UTF-8 made a file the next load rejected whole.
TEST_F(PrefsFileTest, RandomKeysAndValuesRoundTripThroughAnIndependentParser)
{
    // A fixed seed gives the same keys and values on each run, so a failure can be repeated.
    std::mt19937 random(20261218);
    // Mixes XML markup, control characters, valid multi-byte UTF-8 and sequences an XML document
    // cannot hold. The NUL is built by length, because the literal "\0" would convert to an empty
    // string.
    const std::string pieces[] = {std::string(1, '\0'),
                                  "\xFF",
                                  "\x01",
                                  "\t",
                                  "\n",
                                  "\r",
                                  "\x7F",
                                  "&",
                                  "<",
                                  "\"",
                                  "'",
                                  "]]>",
                                  "\xC3\xA9",
                                  "\xE2\x82\xAC",
                                  "\xF0\x9F\x98\x80",
                                  "\xED\xA0\x80",
                                  "\xEF\xBF\xBE",
                                  "a",
                                  "Z",
                                  " ",
                                  "="};
    XmlOptions written;
    std::vector<std::pair<std::string, std::string>> strings;
    for (int i = 0; i < 300; ++i)
    {
        // The number keeps keys distinct: no piece contains a digit, so "k1" plus pieces can never
        // equal "k12" plus pieces. All 300 entries survive, 100 of each kind.
        std::string key = "k" + std::to_string(i);
        std::string value;
        for (int n = random() % 6; n > 0; --n)
            key += pieces[random() % std::size(pieces)];
        // The count runs from 0 to 7, so empty strings are covered too.
        for (int n = random() % 8; n > 0; --n)
            value += pieces[random() % std::size(pieces)];
        switch (i % 3)
        {
        case 0:
            written.SetInt(key, int32_t(random()));
            break;
        case 1:
            written.SetFloat(key, float(random()) / 7.0f);
            break;
        default:
            written.SetString(key, value);
            strings.emplace_back(key, value);
            break;
        }
    }
    ASSERT_TRUE(written.Save(m_Path.c_str()));

    int status = 0;
    Run("xmllint --noout '" + m_Path + "' 2>&1", status);
    EXPECT_EQ(status, 0) << "xmllint rejects the file";

    // The test's own reading of the format: names escaped or (marked) in base64, values by type.
    const std::string script = R"PY(
import base64, sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
for pref in root.findall("pref"):
    name = pref.get("name").encode("utf-8")
    if pref.get("name_encoding") == "base64":
        name = base64.b64decode(name)
    text = (pref.text or "").encode("utf-8")
    value = base64.b64decode(text) if pref.get("type") == "string" else text
    sys.stdout.write(name.hex() + " " + pref.get("type") + " " + value.hex() + "\n")
)PY";
    const std::string scriptPath = m_Folder + "/check.py";
    WriteFile(scriptPath, script);
    // Names and values are printed in hex, so the newlines and NULs inside them cannot break the
    // one-line-per-entry listing.
    const std::string listing = Run("python3 '" + scriptPath + "' '" + m_Path + "'", status);
    ASSERT_EQ(status, 0);
    std::string expected;
    auto hex = [](const std::string& bytes)
    {
        std::string out;
        char digits[3];
        // unsigned char matters here: a negative char would be widened and print as ffffffff
        // instead of ff, overflowing the two digits.
        for (unsigned char c : bytes)
        {
            snprintf(digits, sizeof(digits), "%02x", c);
            out += digits;
        }
        return out;
    };
    // Expected lines follow the order of the store, so the comparison also checks the order of
    // elements in the file.
    for (const auto& entry : written.GetValues())
    {
        const PrefValue& value = entry.second;
        std::string text;
        if (value.kind == PrefValue::kInt)
            text = std::to_string(value.intValue);
        else if (value.kind == PrefValue::kFloat)
        {
            char buffer[64];
            // Nine significant digits are enough to tell any two floats apart. The comparison is
            // on text, so the file has to use this same form.
            snprintf(buffer, sizeof(buffer), "%.9g", double(value.floatValue));
            text = buffer;
        }
        else
            text = std::string(value.stringValue.data(), value.stringValue.size());
        const char* type = value.kind == PrefValue::kInt     ? "int"
                           : value.kind == PrefValue::kFloat ? "float"
                                                             : "string";
        expected +=
            hex(std::string(entry.first.data(), entry.first.size())) + " " + type + " " + hex(text) + "\n";
    }
    EXPECT_EQ(listing, expected);

    // And the engine reads back every key and value.
    XmlOptions read;
    ASSERT_TRUE(read.Load(m_Path.c_str()));
    EXPECT_EQ(read.GetValues().size(), written.GetValues().size());
    for (const auto& entry : written.GetValues())
    {
        ASSERT_TRUE(read.HasValue(entry.first)) << hex(std::string(entry.first.data(), entry.first.size()));
        // Using the result of find without a check is fine here, because the ASSERT above leaves
        // the test when the key is absent.
        const PrefValue& back = read.GetValues().find(entry.first)->second;
        EXPECT_EQ(back.kind, entry.second.kind);
        // All value fields are compared whatever the kind, so those a kind does not use have to
        // agree as well.
        EXPECT_EQ(back.intValue, entry.second.intValue);
        EXPECT_EQ(back.floatValue, entry.second.floatValue);
        EXPECT_EQ(back.stringValue, entry.second.stringValue);
    }

    // Base64 against coreutils.
    for (const auto& entry : strings)
    {
        const std::string raw = m_Folder + "/raw";
        WriteFile(raw, entry.second);
        // -w0 turns off line wrapping and the final newline, so the output can be compared
        // directly.
        std::string encoded = Run("base64 -w0 '" + raw + "'", status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(encoded, std::string(Base64Encode(entry.second).c_str()));
    }
}

// A save used to truncate the file first: a crash or a full disk in the middle lost every preference.
TEST_F(PrefsFileTest, AProcessKilledWhileSavingLeavesACompleteFile)
{
    XmlOptions old;
    // 2000 values of 1500 bytes make about 4 MB of base64, which gives the kill time to land
    // inside a save.
    const std::string bulk(1500, 'x');
    for (int i = 0; i < 2000; ++i)
        old.SetString("key" + std::to_string(i), bulk);
    ASSERT_TRUE(old.Save(m_Path.c_str()));
    const std::string oldText = ReadFile(m_Path);

    XmlOptions next;
    // One more byte per value changes the file size: 1500 bytes encode to 2000 characters and 1501
    // to 2004, so this text is 8000 bytes longer. The polling below relies on that difference.
    for (int i = 0; i < 2000; ++i)
        next.SetString("key" + std::to_string(i), bulk + "y");
    const std::string nextText = std::string(next.GetAsString().c_str());

    for (int round = 0; round < 5; ++round)
    {
        // Each round starts again from the old text, since the previous one may have left the new
        // text in place.
        ASSERT_TRUE(old.Save(m_Path.c_str()));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            // The child must never return into the test runner it was forked from; only the kill
            // ends this loop.
            for (;;)
                next.Save(m_Path.c_str());
        }
        // Killed the moment the file on disk changes: in the middle of the write if the save writes
        // the file in place, right after the replacement otherwise. Later rounds wait a little longer.
        usleep(round * 3000);
        // The bound ends the wait even if the size never changes. The old text is then still in
        // place, which the check accepts.
        for (int poll = 0; poll < 200000; ++poll)
        {
            struct stat info;
            if (stat(m_Path.c_str(), &info) == 0 && size_t(info.st_size) != oldText.size())
                break;
        }
        kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is gone, so nothing can write to the file while it is read.
        waitpid(child, &status, 0);
        const std::string text = ReadFile(m_Path);
        EXPECT_TRUE(text == oldText || text == nextText)
            << "round " << round << ": " << text.size() << " bytes";
    }
    // The temporary files of killed saves are left behind, never the preferences file in pieces.
    XmlOptions read;
    ASSERT_TRUE(read.Load(m_Path.c_str()));
    // Both stores use the same 2000 keys, so the count holds whichever text won the last round.
    EXPECT_EQ(read.GetValues().size(), 2000u);
}

// A full disk: the write fails part of the way, in a child whose file size limit stands in for it.
TEST_F(PrefsFileTest, AWriteThatRunsOutOfSpaceKeepsTheOldFile)
{
    XmlOptions old;
    old.SetString("kept", "old value");
    ASSERT_TRUE(old.Save(m_Path.c_str()));
    const std::string oldText = ReadFile(m_Path);
    XmlOptions next;
    next.SetString("bulk", std::string(200000, 'z'));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // Going over the limit raises this signal, which by default ends the process. Ignored, it
        // lets the write fail with an error that Save can report.
        signal(SIGXFSZ, SIG_IGN);
        // 65536 bytes is well below the 200000 characters to be saved. The limit is set in the
        // child only, so the parent can still write freely.
        const rlimit limit = {65536, 65536};
        setrlimit(RLIMIT_FSIZE, &limit);
        // _exit skips the exit handlers and buffered output inherited from the parent. The code is
        // inverted: 0 means that Save returned false, as wanted here.
        _exit(next.Save(m_Path.c_str()) ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The exit code has a meaning only if the child ended by itself, so that is checked first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save reported success";
    EXPECT_EQ(ReadFile(m_Path), oldText);
}

TEST_F(PrefsFileTest, AFailedSaveIsReportedAndKeepsTheOldFile)
{
    XmlOptions options;
    options.SetInt("a", 1);
    ASSERT_TRUE(options.Save(m_Path.c_str()));
    const std::string before = ReadFile(m_Path);
    // A folder in the file's place: the replacement cannot be renamed over it.
    const std::string blocked = m_Folder + "/blocked";
    ASSERT_EQ(mkdir(blocked.c_str(), 0755), 0);
    const std::string inside = blocked + "/x";
    WriteFile(inside, "keep");
    {
        LogCapture log;
        EXPECT_FALSE(options.Save(blocked.c_str()));
        EXPECT_TRUE(log.Contains("Failed to save the player preferences to"));
    }
    {
        LogCapture log;
        EXPECT_FALSE(options.Save((m_Folder + "/missing/PlayerPrefs").c_str()));
        EXPECT_TRUE(log.Contains("Failed to save the player preferences to"));
    }
    EXPECT_EQ(ReadFile(m_Path), before);
    EXPECT_EQ(ReadFile(inside), "keep");
    int status = 0;
    // Only PlayerPrefs and blocked may remain, hence 2; a temporary file left by a failed save
    // would raise that count.
    const std::string leftovers =
        Run("ls '" + m_Folder + "' | grep -c XXXXXX; ls '" + m_Folder + "' | wc -l", status);
    EXPECT_EQ(leftovers, "0\n2\n");
}
} // namespace
