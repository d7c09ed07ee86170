/*
 * Extends TinyXML's element with typed attributes and with copies that keep the derived class.
 * CopyNode is the base of it all: cloning, appending and prepending go through it, so a subtree
 * made of plain elements comes out as CXmlDomElements. Typed values are stored as text, formatted
 * on writing and scanned again on each read.
 */
#include "XmlDomElement.h"

#include <cstdio>

CXmlDomElement::CXmlDomElement(const std::string& name) : TiXmlElement(name) {}

CXmlDomElement* CXmlDomElement::Cast(TiXmlNode* node) {
    return dynamic_cast<CXmlDomElement*>(node);
}
const CXmlDomElement* CXmlDomElement::Cast(const TiXmlNode* node) {
    return dynamic_cast<const CXmlDomElement*>(node);
}

TiXmlNode* CXmlDomElement::CopyNode(const TiXmlNode& node) {
    const TiXmlElement* element = node.ToElement();
    // Comments, text and other non-elements need no typed access, so the library's own clone will
    // do.
    if (!element) return node.Clone();
    auto* copy = new CXmlDomElement(element->ValueStr());
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
        copy->SetAttribute(a->NameTStr(), a->ValueStr());
    // Recursion converts each level, and linking passes ownership of each child copy to its new
    // parent.
    for (const TiXmlNode* child = element->FirstChild(); child; child = child->NextSibling())
        copy->LinkEndChild(CopyNode(*child));
    return copy;
}

TiXmlNode* CXmlDomElement::Clone() const {
    return CopyNode(*this);
}

TiXmlNode* CXmlDomElement::AppendChild(const TiXmlNode& node) {
    return LinkEndChild(CopyNode(node));
}

TiXmlNode* CXmlDomElement::PrependChild(const TiXmlNode& node) {
    TiXmlNode* copy = CopyNode(node);
    // Only elements count here, so a leading comment or text stays in front: comment, a becomes
    // comment, copy, a.
    TiXmlElement* first = FirstChildElement();
    if (!first) return LinkEndChild(copy);
    // The library inserts copies only; hand it ours and drop the spare.
    TiXmlNode* inserted = InsertBeforeChild(first, *copy);
    // The insertion cloned this copy through the virtual Clone, so the inserted node is a
    // CXmlDomElement too and this one is still ours to free.
    delete copy;
    return inserted;
}

void CXmlDomElement::SetAttributeString(const std::string& name, const std::string& text) {
    SetAttribute(name, text);
}

void CXmlDomElement::SetAttributeInt(const std::string& name, int number) {
    SetAttribute(name, std::to_string(number));
}

void CXmlDomElement::SetAttributeFloat(const std::string& name, double number) {
    // Ample for any double: the largest takes 309 digits, plus sign, point, eight decimals and the
    // terminator.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.8f", number);
    SetAttribute(name, std::string(buffer));
}

bool CXmlDomElement::GetAttributeString(const std::string& name, std::string& out) const {
    const std::string* text = Attribute(name);
    if (!text) return false;
    out = *text;
    return true;
}

bool CXmlDomElement::GetAttributeBool(const std::string& name, bool& out) const {
    const char* text = Attribute(name.c_str());
    if (!text) return false;
    int number = 0;
    // 0x10 scans as 16 and gives true; 0 gives false, and so does the word true, which is no
    // number. The return value tells only that the attribute exists.
    out = std::sscanf(text, "%i", &number) == 1 && number != 0;
    return true;
}

bool CXmlDomElement::GetAttributeInt(const std::string& name, int& out) const {
    const char* text = Attribute(name.c_str());
    if (!text) return false;
    // Scanning stops at the first character that does not fit: 12px gives 12, while abc leaves the
    // output as it was and still returns true.
    std::sscanf(text, "%d", &out);
    return true;
}

bool CXmlDomElement::GetAttributeFloat(const std::string& name, float& out) const {
    const char* text = Attribute(name.c_str());
    if (!text) return false;
    std::sscanf(text, "%f", &out);
    return true;
}

bool CXmlDomElement::GetAttributeDouble(const std::string& name, double& out) const {
    const char* text = Attribute(name.c_str());
    if (!text) return false;
    std::sscanf(text, "%lf", &out);
    return true;
}

bool CXmlDomElement::GetAttributeVector2(const std::string& name, float& x, float& y) const {
    const char* text = Attribute(name.c_str());
    if (!text) return false;
    // The comma must directly follow the first number: "1.5,2" sets both outputs, but "1.5 2" sets
    // x alone.
    std::sscanf(text, "%f, %f", &x, &y);
    return true;
}

bool CXmlDomElement::GetAttributeVector3(const std::string& name, float& x, float& y, float& z) const {
    const char* text = Attribute(name.c_str());
    if (!text) return false;
    std::sscanf(text, "%f, %f, %f", &x, &y, &z);
    return true;
}

bool CXmlDomElement::GetAttributeVector4(const std::string& name, float& x, float& y, float& z,
                                         float& w) const {
    const char* text = Attribute(name.c_str());
    if (!text) return false;
    // A value with three numbers leaves w untouched, so a caller can preset a default.
    std::sscanf(text, "%f, %f, %f, %f", &x, &y, &z, &w);
    return true;
}
