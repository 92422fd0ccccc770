#pragma once
// The host's open-API object: TV properties that the player hands to scripts unchanged.

namespace GPlayerOpenAPI
{
class IGPOpenAPI
{
public:
    static IGPOpenAPI* GetInstance();

    // Texts are owned by the host and stay valid until the host's values change; callers copy them.
    virtual const char* GetTimeOnTV() = 0;
    virtual const char* GetUID() = 0;
    virtual const char* GetDUID() = 0;
    virtual int GetServerType() = 0;

protected:
    virtual ~IGPOpenAPI() = default;
};
} // namespace GPlayerOpenAPI
