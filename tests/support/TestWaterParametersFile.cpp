#include "TestWaterParametersFile.h"

namespace {
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}
}  // namespace

std::string TestWriteWaterParameters(const std::vector<TestWaterGroup>& groups) {
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    for (const TestWaterGroup& group : groups) {
        text += "<" + group.name + ">\n" + group.leading;
        for (const TestWaterPreset& preset : group.presets) {
            text += "    <" + preset.name;
            for (const auto& [name, value] : preset.attributes) text += " " + name + "=\"" + Escape(value) + "\"";
            text += " />\n";
        }
        text += "</" + group.name + ">\n";
    }
    return text;
}
