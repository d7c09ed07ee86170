#pragma once

#include <string>
#include <utility>
#include <vector>

// XML text of the engine's parameter files (effect descriptions, sound descriptions, animation sets):
// elements with their attributes in the order given, then a text and children. Values and texts are escaped.
using FmtXmlAttributes = std::vector<std::pair<std::string, std::string>>;

struct FmtXmlElement {
    std::string tag;
    FmtXmlAttributes attributes;
    std::vector<FmtXmlElement> children;
    std::string text{};  // before the children; an element with neither is written empty ("<tag />")
};

// "<?xml version=\"1.0\"?>", then each top-level element in turn (the engine's readers take the first), two
// blanks of indent a level, one element a line (a text stays on its element's line).
std::string FmtWriteXmlFile(const std::vector<FmtXmlElement>& topLevel);

// "%g" of the value: what the readers' atof takes back (six significant digits).
std::string FmtXmlNumber(float value);

// The text with "&", "<", ">" and '"' as entities, for attribute values and element texts.
std::string FmtXmlEscape(const std::string& text);
