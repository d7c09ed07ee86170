#pragma once

#include <tinyxml.h>

#include <string>

class CXmlDomElement;

// An XML document read through the file system (loose files and archives) and written straight to the
// disk. After Load every element is a CXmlDomElement. One thread at a time.
class CXmlDomDocument : public TiXmlDocument {
public:
    CXmlDomDocument() = default;

    // Replaces the contents. Throws CFsException 2 "Error reading XML. (<path>)" on a parse error; the file
    // input's errors (CFsException 7) pass through.
    void Load(const std::string& path);
    // Throws CFsException 8 "Could not save file. Remove write protection ? (<path>)".
    void Save(const std::string& path) const;
    // The first child element when it is a CXmlDomElement, else null.
    CXmlDomElement* GetRootElement();
    // Appends a copy of `node` (elements become CXmlDomElements) and returns the copy.
    TiXmlNode* AppendChild(const TiXmlNode& node);
};
