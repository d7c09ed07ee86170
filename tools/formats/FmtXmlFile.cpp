/*
 * Builds indented XML text by walking the element tree depth first, appending to one string, with
 * attribute values and texts escaped on the way.
 */
#include "FmtXmlFile.h"

#include <cstdio>

std::string FmtXmlEscape(const std::string& text) {
    std::string out;
    // Reads the input and appends to a separate string, so the "&" of a new entity is not escaped
    // again: "a<b" becomes "a&lt;b".
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

namespace {
void FmtXmlAppend(std::string& text, const FmtXmlElement& element, int depth) {
    const std::string indent(size_t(depth) * 2, ' ');
    text += indent + "<" + element.tag;
    // Only the value is escaped; tags and attribute names must already be valid XML names.
    for (const auto& [name, value] : element.attributes)
        text += " " + name + "=\"" + FmtXmlEscape(value) + "\"";
    if (element.children.empty() && element.text.empty()) {
        text += " />\n";
        return;
    }
    text += ">" + FmtXmlEscape(element.text);
    // A childless element closes on the same line, so its text gains no line break or indent.
    if (element.children.empty()) {
        text += "</" + element.tag + ">\n";
        return;
    }
    text += "\n";
    for (const FmtXmlElement& child : element.children) FmtXmlAppend(text, child, depth + 1);
    text += indent + "</" + element.tag + ">\n";
}
}  // namespace

std::string FmtWriteXmlFile(const std::vector<FmtXmlElement>& topLevel) {
    std::string text = "<?xml version=\"1.0\"?>\n";
    for (const FmtXmlElement& element : topLevel) FmtXmlAppend(text, element, 0);
    return text;
}

std::string FmtXmlNumber(float value) {
    char text[64];
    // For example 0.1f gives "0.1" and 1234567 gives "1.23457e+06".
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}
