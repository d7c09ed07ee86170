#include "VisSoundVariants.h"

#include <cstdlib>

#include "BaseStreamException.h"
#include "VisXmlWalk.h"
#include "XmlFile.h"

TVisSoundVariants VisSoundReadVariants(const CXmlNodeHandle& first) {
    TVisSoundVariants variants;
    if (!VisIsXmlElement(first)) return variants;
    CXmlNodeHandle element(first);
    int weight = 100;
    do {
        element.GetAttributeInt("weight", weight);
        const std::string file = element.GetText();
        if (!file.empty()) variants.push_back({static_cast<std::uint32_t>(weight), file});
    } while (VisToNextXmlElement(element));
    return variants;
}

const SVisSoundVariant* VisSoundPickVariant(const TVisSoundVariants& variants) {
    std::int64_t roll = std::rand() % 100;
    for (const SVisSoundVariant& variant : variants) {
        if (static_cast<std::int64_t>(variant.weight) >= roll) return &variant;
        roll -= variant.weight;
    }
    return nullptr;
}

std::unique_ptr<CXmlFile> VisSoundOpenXml(const std::string& path) {
    try {
        return std::make_unique<CXmlFile>(path);
    } catch (const CFsException&) {
        return nullptr;
    }
}
