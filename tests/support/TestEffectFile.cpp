/*
 * Turns a tree of TestFxXml elements into XML text. The element and track builders only assemble
 * that tree, formatting numbers as they go; TestWriteEffectFile then walks it depth first, and
 * escaping happens there, so builders and callers pass plain text.
 */
#include "TestEffectFile.h"

#include <cstdio>

namespace {
// Works character by character, so the ampersand of an entity just written is not escaped again:
// a<b&c becomes a&lt;b&amp;c. Single quotes may stay, as attribute values are written in double
// quotes.
std::string TestFxEscape(const std::string& text) {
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

// Six significant digits without trailing zeros: 2.0f gives "2" and 0.1f gives "0.1". A value
// needing more digits is rounded.
std::string TestFxNumber(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}

// Tags and attribute names are written as given; only values are escaped. Each depth indents by
// two spaces.
void TestFxAppend(std::string& text, const TestFxXml& element, int depth) {
    const std::string indent(size_t(depth) * 2, ' ');
    text += indent + "<" + element.tag;
    for (const auto& [name, value] : element.attributes) text += " " + name + "=\"" + TestFxEscape(value) + "\"";
    if (element.children.empty()) {
        text += " />\n";
        return;
    }
    text += ">\n";
    for (const TestFxXml& child : element.children) TestFxAppend(text, child, depth + 1);
    text += indent + "</" + element.tag + ">\n";
}

TestFxAttributes TestFxTrackAttributes(const std::string& type, const std::string& dim, const std::string& mode,
                                       const std::string& length) {
    TestFxAttributes attributes = {{"type", type}};
    if (!length.empty()) attributes.emplace_back("length", length);
    if (!dim.empty()) attributes.emplace_back("dim", dim);
    if (!mode.empty()) attributes.emplace_back("mode", mode);
    return attributes;
}
}  // namespace

std::string TestWriteEffectFile(const std::vector<TestFxXml>& topLevel) {
    std::string text = "<?xml version=\"1.0\"?>\n";
    for (const TestFxXml& element : topLevel) TestFxAppend(text, element, 0);
    return text;
}

TestFxXml TestFxElement(const std::string& type, TestFxAttributes attributes, TestFxAttributes link,
                        std::vector<TestFxXml> children, bool linkFirst) {
    // The type goes in front of the caller's attributes, which should not hold one of their own,
    // since XML forbids a repeated attribute.
    attributes.insert(attributes.begin(), {"type", type});
    TestFxXml element{"Element", std::move(attributes), {}};
    // A Link is written even when it has no attributes, as an empty element.
    if (linkFirst) element.children.push_back({"Link", link, {}});
    for (TestFxXml& child : children) element.children.push_back(std::move(child));
    if (!linkFirst) element.children.push_back({"Link", std::move(link), {}});
    return element;
}

TestFxXml TestFxTrack(const std::string& type, const std::vector<std::pair<float, float>>& entries,
                      const std::string& dim, const std::string& mode, const std::string& length) {
    TestFxXml track{"Track", TestFxTrackAttributes(type, dim, mode, length), {}};
    for (const auto& [index, value] : entries)
        track.children.push_back({"Entry", {{"index", TestFxNumber(index)}, {"value", TestFxNumber(value)}}, {}});
    return track;
}

TestFxXml TestFxVectorTrack(const std::string& type,
                            const std::vector<std::pair<float, std::vector<float>>>& entries, const std::string& dim,
                            const std::string& mode) {
    TestFxXml track{"Track", TestFxTrackAttributes(type, dim, mode, ""), {}};
    for (const auto& [index, values] : entries) {
        TestFxXml entry{"Entry", {{"index", TestFxNumber(index)}}, {}};
        for (size_t i = 0; i < values.size(); ++i)
            entry.attributes.emplace_back("value" + std::to_string(i + 1), TestFxNumber(values[i]));
        track.children.push_back(std::move(entry));
    }
    return track;
}
