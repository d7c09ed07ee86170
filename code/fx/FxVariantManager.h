#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The weighted sound variants of an effect, read from its sound description. Part of the effect context
// and copied with it. GUI thread only.
class CFxVariantManager {
public:
    struct SVariant {
        uint32_t weight = 0;  // 0-255
        std::string name;
    };

    virtual ~CFxVariantManager() = default;

    // Adds the variants of the description at `path`: from the first "fxSoundSet" (depth first from the root
    // element) the first "variant" below it, then that element's following siblings; each with non-empty
    // text becomes a variant, its weight the last "weight" read (100 before any). A search that finds
    // nothing stays where it was. Throws the file layer's errors (CFsException) with the variants added so
    // far kept; a document that does not parse adds nothing.
    void Load(const std::string& path);
    // Appends (weight's low 8 bits, name).
    void AddVariant(const std::string& name, uint32_t weight);
    // r := ResRand() mod 100; the first variant in order with r <= its weight, after subtracting the weights
    // of those passed; "" when none is taken.
    std::string PickVariant() const;

    const std::vector<SVariant>& GetVariants() const { return m_Variants; }

private:
    std::vector<SVariant> m_Variants;
};
