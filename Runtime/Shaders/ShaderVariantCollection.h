#pragma once
// A list of shader variants (pass type and keywords per shader) to compile before first use, so the
// first frame that draws them does not stall on the driver.
#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Shaders/Shader.h"

class GfxDevice;

class ShaderVariantCollection : public NamedObject
{
    ZELTA_DECLARE_OBJECT(ShaderVariantCollection)
public:
    struct VariantInfo
    {
        std::string keywords;
        int32_t passType = 0;

        static const char* GetTypeString() { return "VariantInfo"; }
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(keywords, "keywords");
            transfer.Transfer(passType, "passType");
        }
    };
    struct ShaderInfo
    {
        std::vector<VariantInfo> variants;

        static const char* GetTypeString() { return "ShaderInfo"; }
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(variants, "variants");
        }
    };

    ShaderVariantCollection(MemLabelId label, ObjectCreationMode mode);
    ~ShaderVariantCollection() override;

    DECLARE_OBJECT_SERIALIZE()
public:
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // False for no shader, a pass type above 12, or (Add) a variant already listed / (Remove) one
    // not listed. Keywords are compared as sets, in any order.
    bool AddVariant(Shader* shader, int passType, const std::string& keywords);
    bool RemoveVariant(Shader* shader, int passType, const std::string& keywords);
    bool ContainsVariant(Shader* shader, int passType, const std::string& keywords) const;
    int GetVariantCount() const;
    int GetShaderCount() const { return int(m_Shaders.size()); }
    void Clear()
    {
        m_Shaders.clear();
        m_WarmedUp = false;
    }
    bool IsWarmedUp() const { return m_WarmedUp; }
    // Compiles every listed variant on `device`; returns how many compiled.
    int WarmupShaders(GfxDevice& device);
    // Compiles every variant of every loaded shader.
    static int WarmupAllShaders(GfxDevice& device);

private:
    std::map<PPtr<Shader>, ShaderInfo> m_Shaders;
    bool m_WarmedUp = false;
};
