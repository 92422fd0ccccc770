#pragma once
// An engine version: major.minor.revision, a release type (a, b, f, p, x) and a build number,
// compared in that order, such as "5.4.0b7".
#include <string_view>

#include "Runtime/Core/ZeltaStr.h"

class ZeltaVersion
{
public:
    enum ReleaseType
    {
        kAlpha = 0,
        kBeta = 1,
        kFinal = 2,
        kPatch = 3,
        kExperimental = 4,
    };

    ZeltaVersion() = default;
    // Parses `text`; a malformed text logs why and keeps the numbers read before the fault.
    explicit ZeltaVersion(std::string_view text);

    int GetMajor() const { return m_Numbers[0]; }
    int GetMinor() const { return m_Numbers[1]; }
    int GetRevision() const { return m_Numbers[2]; }
    int GetReleaseType() const { return m_Numbers[3]; }
    int GetBuild() const { return m_Numbers[4]; }
    ZeltaStr ToString() const;

    bool operator==(const ZeltaVersion& other) const;
    bool operator!=(const ZeltaVersion& other) const { return !(*this == other); }
    bool operator<(const ZeltaVersion& other) const;
    bool operator>(const ZeltaVersion& other) const { return other < *this; }

    // The version of this engine.
    static const ZeltaVersion& GetCurrentVersion();

private:
    int m_Numbers[5] = {0, 0, 0, kFinal, 0};
};
