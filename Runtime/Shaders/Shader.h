#pragma once
// A shader as the player draws with it: its programs for the current device, with their variants,
// and the default values of its properties. Built from a platform blob; a shader whose blob does
// not fit is unsupported and draws as the default shader.
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/GpuPrograms/ShaderBlob.h"
#include "Runtime/Shaders/ShaderImpl/ShaderProgram.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

class GfxDevice;

class Shader
{
public:
    struct VariantDesc
    {
        std::string keywords; // names separated by spaces
        uint32_t blobIndex = 0;
    };

    explicit Shader(std::string name) : m_Name(std::move(name)) {}
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    // Takes the programs of `renderer`'s platform. False (logged, the shader unsupported) when the
    // blob, a variant's entry or its program data does not fit.
    bool CreateFromBlob(const ShaderPlatformBlobs& blobs, const std::vector<VariantDesc>& variants,
                        GfxDeviceRenderer renderer);
    bool IsSupported() const { return m_Supported; }
    const std::string& GetName() const { return m_Name; }
    Tessark::Program& GetProgram() { return m_Program; }
    ShaderPropertySheet& GetDefaultProperties() { return m_Defaults; }
    // Frees the compiled programs while the device that made them lives.
    void ReleaseGpuPrograms(GfxDevice& device) { m_Program.ReleaseGpuPrograms(device); }

    // The shader drawn in place of unsupported ones; null until the built-in resources set it.
    static Shader* GetDefault();
    static void SetDefault(Shader* shader);

private:
    std::string m_Name;
    bool m_Supported = false;
    Tessark::Program m_Program;
    ShaderPropertySheet m_Defaults;
};
