#pragma once

#include <map>
#include <string>
#include <vector>

class TiXmlElement;

// One waterfall definition of "editorWaterfallSettings.xml": what the waterfall tool places around an object
// whose type record carries the definition's name. Plain value type; no Qt, so the fuzz targets read it too.
struct SEdWaterfall {
    struct SPoint2 {
        float x = 0.0f;
        float z = 0.0f;
    };
    struct SPoint3 {
        float x = 0.0f;
        float height = 0.0f;  // difference to the waterfall cell's height
        float z = 0.0f;
    };

    float height = 0.0f;              // the object's height offset above the terrain
    std::vector<SPoint2> blockbits;   // cells, relative to the waterfall's cell
    std::vector<SPoint3> terrainMods; // cells, relative to the waterfall's cell
};
using TEdWaterfalls = std::map<std::string, SEdWaterfall>;

// The definitions of the top-level "Waterfall" elements from `first` on (its following siblings too): the
// "name" and "height" attributes, the children "Blockbit" (x, y) and "TerrainMod" (x, y, height). Names are
// compared exactly and everything else is skipped; missing attributes read as 0 (an empty name); a later
// name replaces an earlier one.
void EdReadWaterfalls(const TiXmlElement* first, TEdWaterfalls& out);
