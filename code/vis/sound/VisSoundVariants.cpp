/*
 * Loads weighted lists of sound files from XML siblings and picks one entry at random by weight.
 */
#include "VisSoundVariants.h"

#include <cstdlib>

#include "BaseStreamException.h"
#include "VisXmlWalk.h"
#include "XmlFile.h"

TVisSoundVariants VisSoundReadVariants(const CXmlNodeHandle& first) {
    TVisSoundVariants variants;
    if (!VisIsXmlElement(first)) return variants;
    CXmlNodeHandle element(first);
    // Declared outside the loop so that a missing attribute keeps the last value: 30, none, 50
    // reads as 30, 30, 50.
    int weight = 100;
    do {
        element.GetAttributeInt("weight", weight);
        const std::string file = element.GetText();
        if (!file.empty()) variants.push_back({static_cast<std::uint32_t>(weight), file});
    } while (VisToNextXmlElement(element));
    return variants;
}

const SVisSoundVariant* VisSoundPickVariant(const TVisSoundVariants& variants) {
    return VisSoundPickWeighted(variants);
}

std::unique_ptr<CXmlFile> VisSoundOpenXml(const std::string& path) {
    try {
        return std::make_unique<CXmlFile>(path);
    } catch (const CFsException&) {
        // Only file system errors become null; other exceptions reach the caller.
        return nullptr;
    }
}
