/*
 * Reads weighted names from an XML file and picks one at random by walking the list and
 * subtracting weights.
 */
#include "FxVariantManager.h"

#include "ResRand.h"
#include "XmlFile.h"

void CFxVariantManager::Load(const std::string& path) {
    CXmlFile file(path);
    if (!file.IsLoaded()) return;
    CXmlNodeHandle handle(file);
    handle.Find("fxSoundSet");
    handle.Find("variant");
    if (!handle.GetNode()) return;
    int weight = 100;
    do {
        handle.GetAttributeInt("weight", weight);
        std::string text;
        if (handle.GetTextString(text) && !text.empty()) AddVariant(text, uint32_t(weight));
    } while (handle.ToNextSibling());
}

void CFxVariantManager::AddVariant(const std::string& name, uint32_t weight) {
    m_Variants.push_back({weight & 0xFFu, name});
}

std::string CFxVariantManager::PickVariant() const {
    int r = ResRand() % 100;
    for (const SVariant& variant : m_Variants) {
        // With weights 30 and 70, r = 45 passes the first entry, drops to 15 and takes the second.
        if (r <= int(variant.weight)) return variant.name;
        r -= int(variant.weight);
    }
    return {};
}
