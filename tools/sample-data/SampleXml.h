#pragma once

// The root's XML files are written with the engine's own XML document classes; these build them.
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>

#include "SampleData.h"
#include "XmlDomDocument.h"
#include "XmlDomElement.h"

namespace sample_xml {
// Short decimal text; the readers scan with the C library, so any decimal form reads back.
inline std::string Num(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

using SAttributes = std::initializer_list<std::pair<const char*, std::string>>;

inline CXmlDomElement Element(const char* name, SAttributes attributes) {
    CXmlDomElement element(name);
    for (const auto& [attribute, value] : attributes) element.SetAttributeString(attribute, value);
    return element;
}

// An element holding a text, as sound lists name their files.
inline CXmlDomElement TextElement(const char* name, SAttributes attributes, const std::string& text) {
    CXmlDomElement element = Element(name, attributes);
    element.LinkEndChild(new TiXmlText(text));
    return element;
}

// Appends a copy of `child` and returns the copy, for filling it further.
inline CXmlDomElement& Add(CXmlDomElement& parent, const CXmlDomElement& child) {
    return *CXmlDomElement::Cast(parent.AppendChild(child));
}
inline CXmlDomElement& Add(CXmlDomDocument& document, const CXmlDomElement& child) {
    return *CXmlDomElement::Cast(document.AppendChild(child));
}

inline CXmlDomDocument NewDocument() {
    CXmlDomDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "utf-8", ""));
    return document;
}

inline void Save(CSampleRoot& root, const CXmlDomDocument& document, const std::string& relative) {
    root.Write(relative, "");  // creates the folders
    document.Save(root.Path(relative).string());
}
}  // namespace sample_xml
