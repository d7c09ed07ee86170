/*
 * Loads XML text into a TinyXML tree, then rebuilds that tree from CXmlDomElements so that casts
 * on its elements succeed. Saving turns any file-system exception into the one write-protection
 * error.
 */
#include "XmlDomDocument.h"

#include <vector>

#include "BaseStreamException.h"
#include "XmlDomElement.h"
#include "XmlIo.h"

void CXmlDomDocument::Load(const std::string& path) {
    const std::string text = XmlReadFile(path);
    // Cleared only after the read, so a failed read keeps the old contents; a parse error does
    // not.
    Clear();
    ClearError();
    Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    if (Error()) throw CFsException(2, path, "Error reading XML. (" + path + ")");
    // The parser makes plain elements: swap in copies whose elements are CXmlDomElements.
    std::vector<TiXmlNode*> copies;
    for (const TiXmlNode* node = FirstChild(); node; node = node->NextSibling())
        copies.push_back(CXmlDomElement::CopyNode(*node));
    // Deletes the parser's nodes, so the copies had to be complete first. Linking then hands them
    // to the document.
    Clear();
    for (TiXmlNode* copy : copies) LinkEndChild(copy);
}

void CXmlDomDocument::Save(const std::string& path) const {
    try {
        XmlWriteFile(*this, path);
    } catch (const CFsException&) {
        throw CFsException(8, path, "Could not save file. Remove write protection ? (" + path + ")");
    }
}

CXmlDomElement* CXmlDomDocument::GetRootElement() {
    return CXmlDomElement::Cast(FirstChildElement());
}

TiXmlNode* CXmlDomDocument::AppendChild(const TiXmlNode& node) {
    return LinkEndChild(CXmlDomElement::CopyNode(node));
}
