/*
 * Builds the presets text by joining strings, keeping groups, presets and attributes in the order
 * given.
 */
#include "TestWaterParametersFile.h"

#include "FmtXmlFile.h"

std::string TestWriteWaterParameters(const std::vector<TestWaterGroup>& groups) {
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    for (const TestWaterGroup& group : groups) {
        text += "<" + group.name + ">\n" + group.leading;
        for (const TestWaterPreset& preset : group.presets) {
            text += "    <" + preset.name;
            // Only values are escaped; names and the leading text go in raw.
            for (const auto& [name, value] : preset.attributes)
                text += " " + name + "=\"" + FmtXmlEscape(value) + "\"";
            text += " />\n";
        }
        text += "</" + group.name + ">\n";
    }
    return text;
}
