#pragma once

#include <string>
#include <utility>
#include <vector>

// The water presets file: top-level groups ("ColorParameters", "WaveParameters", "LavaParameters" or any
// other name), no single root; each preset is an element of the group named by its tag.
struct TestWaterPreset {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
};
struct TestWaterGroup {
    std::string name;
    std::vector<TestWaterPreset> presets;
    std::string leading;  // raw text written inside the group before the presets (comments, text)
};

// The file's text with an XML declaration; attribute values are escaped.
std::string TestWriteWaterParameters(const std::vector<TestWaterGroup>& groups);
