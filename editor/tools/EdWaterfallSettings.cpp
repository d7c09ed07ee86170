/*
 * Turns waterfall XML elements into map entries, building each definition completely before it is
 * stored under its name. Entries already in the output map stay unless a definition of the same
 * name replaces them.
 */
#include "EdWaterfallSettings.h"

#include <tinyxml.h>

namespace {

float FloatAttribute(const TiXmlElement& element, const char* name) {
    float value = 0.0f;
    // Text that is not a number fails the query too and reads as 0, like a missing attribute.
    if (element.QueryFloatAttribute(name, &value) != TIXML_SUCCESS) value = 0.0f;
    return value;
}

}  // namespace

void EdReadWaterfalls(const TiXmlElement* first, TEdWaterfalls& out) {
    for (const TiXmlElement* element = first; element; element = element->NextSiblingElement()) {
        if (element->ValueStr() != "Waterfall") continue;
        SEdWaterfall waterfall;
        const char* name = element->Attribute("name");
        waterfall.height = FloatAttribute(*element, "height");
        for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
            // The XML attribute "y" is the second ground coordinate and goes into z.
            if (child->ValueStr() == "Blockbit")
                waterfall.blockbits.push_back({FloatAttribute(*child, "x"), FloatAttribute(*child, "y")});
            else if (child->ValueStr() == "TerrainMod")
                waterfall.terrainMods.push_back(
                    {FloatAttribute(*child, "x"), FloatAttribute(*child, "height"), FloatAttribute(*child, "y")});
        }
        // A null name must not reach std::string, so nameless definitions share the key "" and the
        // last one stays.
        out[name ? name : ""] = std::move(waterfall);
    }
}
