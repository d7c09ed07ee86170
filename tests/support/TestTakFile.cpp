/*
 * Turns a takes description into text by plain string building, with no XML library in between, so
 * incomplete documents can be written as easily as whole ones. The text starts at the root and
 * adds each present track, which adds its key frames in order. Empty optionals and the drop names
 * decide what is left out.
 */
#include "TestTakFile.h"

#include <cstdio>

namespace {
// Fixed notation never gives an exponent; 0.8f becomes 0.80000001. The longest finite float needs
// 49 characters, which fits the buffer.
std::string Fixed(float value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.8f", double(value));
    return buffer;
}

std::string Attribute(const std::string& name, const std::string& value) { return " " + name + "=\"" + value + "\""; }

void AppendTrack(std::string& out, const char* element, const TestTakTrack& track) {
    out += std::string("    <") + element;
    // Tests presence, not value: a type of 0 is still written.
    if (track.type) out += Attribute("Type", std::to_string(*track.type));
    if (track.resolution) out += Attribute("Resolution", std::to_string(*track.resolution));
    if (track.acceleration) out += Attribute("Acceleration", std::to_string(*track.acceleration));
    if (track.scriptTag) out += Attribute("ScriptTag", *track.scriptTag);
    if (track.relRotation) out += Attribute("RelRotation", std::to_string(*track.relRotation));
    out += ">\n";
    for (const TestTakKeyFrame& key : track.keys) {
        // Dropping a child returns before its tag is opened, while dropping an attribute keeps the
        // element: "Position.x" leaves y and z.
        auto child = [&](const char* name, std::vector<std::pair<const char*, float>> values) {
            if (key.dropChild == name || key.dropChild == "all") return;
            out += std::string("            <") + name;
            for (const auto& [attribute, value] : values)
                if (key.dropAttribute != std::string(name) + "." + attribute) out += Attribute(attribute, Fixed(value));
            out += " />\n";
        };
        out += "        <KeyFrame>\n";
        child("Position", {{"x", key.x}, {"y", key.y}, {"z", key.z}});
        child("Time", {{"Value", key.time}});
        child("FoV", {{"Value", key.fieldOfView}});
        if (key.upDegrees) child("UpVector", {{"Value", *key.upDegrees}});
        out += "        </KeyFrame>\n";
    }
    out += std::string("    </") + element + ">\n";
}
}  // namespace

std::string TestTakFile::Text() const {
    std::string out = "<Takes>\n";
    // Without a take the root stays empty, whatever the name and tracks hold.
    if (withTake) {
        out += "  <Take" + Attribute("Name", name) + ">\n";
        if (source) AppendTrack(out, "SourceTrack", *source);
        if (target) AppendTrack(out, "TargetTrack", *target);
        out += "  </Take>\n";
    }
    out += "</Takes>\n";
    return out;
}
