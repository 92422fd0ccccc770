/*
 * Creates asset identifiers and converts them to and from text. Init XORs bytes from the system's
 * random device with a locked, process-wide generator, then stamps the version bits and copies the
 * result into the four words. All text functions share one digit order, defined by TextNibble for
 * writing and comparing and mirrored by the shift in StringToGUID, so the two must change
 * together.
 */
#include "Runtime/Utilities/ZeltaGUID.h"

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/NeverDestroyed.h"

namespace
{
const char kHexDigits[] = "0123456789abcdef";

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The nibble at text position `index` (0..31) of the text form.
int TextNibble(const ZeltaGUID& guid, int index)
{
    // Index 9 is word 1, shift 4. The low nibble comes first, so a word 0x12345678 reads
    // "87654321".
    return (guid.data[index / 8] >> ((index % 8) * 4)) & 0xF;
}

// A private generator mixed into the system's random bytes. It is our own state so that creating an
// identifier never reseeds or advances the process-wide rand() that game code may depend on.
class MixGenerator
{
public:
    MixGenerator()
    {
        timeval now;
        gettimeofday(&now, nullptr);
        // The state must be seeded before the loop below, because Next advances it. The loop then
        // discards 0 to 31 values, depending on the clock.
        m_State = static_cast<unsigned>(now.tv_sec ^ now.tv_usec ^ getuid() ^
                                        (static_cast<unsigned>(getpid()) << 16));
        for (long skip = (now.tv_sec ^ now.tv_usec) & 0x1F; skip > 0; --skip)
            Next();
    }

    int Next()
    {
        // rand_r updates m_State without any locking, and the one generator is shared by all
        // threads that create identifiers.
        Mutex::AutoLock lock(m_Mutex);
        return rand_r(&m_State);
    }

private:
    Mutex m_Mutex;
    unsigned m_State;
};

MixGenerator& Generator()
{
    static NeverDestroyed<MixGenerator> s_Generator;
    return s_Generator.Get();
}

int OpenRandomDevice()
{
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    // The fallback is opened non-blocking, so a read with no data ready fails at once instead of
    // stalling the caller.
    if (fd < 0)
        fd = open("/dev/random", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    return fd;
}

void FillRandomBytes(unsigned char* bytes, size_t size)
{
    const int fd = OpenRandomDevice();
    if (fd < 0)
        return;
    size_t filled = 0;
    int failures = 0;
    // Short reads just advance filled. Failed or empty reads are counted over the whole call, and
    // the 17th ends it, leaving the remaining bytes as they were; Init passes a zeroed buffer, so
    // its XOR step works on defined values.
    while (filled < size && failures <= 16)
    {
        const ssize_t got = read(fd, bytes + filled, size - filled);
        if (got <= 0)
        {
            ++failures;
            continue;
        }
        filled += static_cast<size_t>(got);
    }
    close(fd);
}
} // namespace

void ZeltaGUID::Init()
{
    unsigned char bytes[16] = {};
    FillRandomBytes(bytes, sizeof(bytes));
    MixGenerator& generator = Generator();
    for (unsigned char& byte : bytes)
        byte ^= static_cast<unsigned char>(generator.Next() >> 7);
    // Stamped after the mixing, which would otherwise scramble these bits. Byte 6 gets the high
    // nibble 4 (0xAB becomes 0x4B) and byte 8 the top bits 10 (0xFF becomes 0xBF).
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    std::memcpy(data, bytes, sizeof(data));
}

bool ZeltaGUID::operator<(const ZeltaGUID& other) const
{
    for (int i = 0; i < 4; ++i)
    {
        // This order differs from that of the text: first words 0x01 and 0x10 sort in that order
        // here, but their texts "10000000" and "01000000" sort the other way round in
        // CompareGUIDStringLess.
        if (data[i] != other.data[i])
            return data[i] < other.data[i];
    }
    return false;
}

void GUIDToString(const ZeltaGUID& guid, char* text)
{
    for (int i = 0; i < kGUIDStringLength; ++i)
        text[i] = kHexDigits[TextNibble(guid, i)];
    // The caller's buffer therefore needs kGUIDStringLength + 1 characters.
    text[kGUIDStringLength] = '\0';
}

ZeltaStr GUIDToString(const ZeltaGUID& guid)
{
    char text[kGUIDStringLength + 1];
    GUIDToString(guid, text);
    return ZeltaStr(text, kGUIDStringLength);
}

ZeltaStr GUIDToStringWithHyphens(const ZeltaGUID& guid)
{
    char text[kGUIDStringLength + 1];
    GUIDToString(guid, text);
    ZeltaStr result;
    result.reserve(kGUIDStringWithHyphensLength);
    // The groups add up to the 32 digits, and a hyphen before each group but the first makes 36
    // characters.
    const int groups[] = {8, 4, 4, 4, 12};
    int position = 0;
    for (int group : groups)
    {
        if (position != 0)
            result.push_back('-');
        result.append(text + position, static_cast<size_t>(group));
        position += group;
    }
    return result;
}

ZeltaGUID StringToGUID(std::string_view text)
{
    ZeltaGUID guid;
    if (text.size() != kGUIDStringLength)
        return guid;
    for (int i = 0; i < kGUIDStringLength; ++i)
    {
        const int nibble = HexValue(text[static_cast<size_t>(i)]);
        // Returns a fresh identifier so that the digits already stored do not leak out as a
        // partial value.
        if (nibble < 0)
            return ZeltaGUID();
        // OR works because the words start at zero and each digit fills its own four bits.
        guid.data[i / 8] |= static_cast<uint32_t>(nibble) << ((i % 8) * 4);
    }
    return guid;
}

bool CompareGUIDStringLess(const ZeltaGUID& a, const ZeltaGUID& b)
{
    // Lowercase hexadecimal digits sort in the order of their values.
    for (int i = 0; i < kGUIDStringLength; ++i)
    {
        const int na = TextNibble(a, i);
        const int nb = TextNibble(b, i);
        if (na != nb)
            return na < nb;
    }
    return false;
}
