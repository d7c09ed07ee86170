#pragma once

#include <tinyxml.h>

#include <string>

// An XML element with typed attributes, built in memory and appended to its parent as a copy (the parent
// keeps its own copy; the built element stays the caller's). Every element inside a CXmlDomDocument, and
// every copy made through this class, is a CXmlDomElement, so Cast() finds them.
class CXmlDomElement : public TiXmlElement {
public:
    explicit CXmlDomElement(const std::string& name);

    // The element when `node` is a CXmlDomElement, else null.
    static CXmlDomElement* Cast(TiXmlNode* node);
    static const CXmlDomElement* Cast(const TiXmlNode* node);
    // A deep copy in which every element is a CXmlDomElement; owned by the caller.
    static TiXmlNode* CopyNode(const TiXmlNode& node);

    // Appends a copy of `node` as the last child and returns the copy.
    TiXmlNode* AppendChild(const TiXmlNode& node);
    // Inserts a copy before the first child element, or at the end when there is none; returns the copy.
    TiXmlNode* PrependChild(const TiXmlNode& node);
    TiXmlNode* GetFirstChild() { return FirstChild(); }
    TiXmlNode* GetNextSibling() { return NextSibling(); }
    std::string GetValue() const { return ValueStr(); }

    void SetAttributeString(const std::string& name, const std::string& value);
    void SetAttributeInt(const std::string& name, int value);
    void SetAttributeFloat(const std::string& name, double value);  // "%.8f"

    // Readers: false when the attribute is missing (an empty value is present). The value is scanned with
    // the C library; outputs the scan did not reach keep their values, except the bool, which becomes false
    // when the value is no integer ("%i": decimal, hex or octal).
    bool GetAttributeString(const std::string& name, std::string& out) const;
    bool GetAttributeBool(const std::string& name, bool& out) const;
    bool GetAttributeInt(const std::string& name, int& out) const;                          // "%d"
    bool GetAttributeFloat(const std::string& name, float& out) const;                      // "%f"
    bool GetAttributeDouble(const std::string& name, double& out) const;                    // "%lf"
    bool GetAttributeVector2(const std::string& name, float& x, float& y) const;            // "%f, %f"
    bool GetAttributeVector3(const std::string& name, float& x, float& y, float& z) const;  // "%f, %f, %f"
    bool GetAttributeVector4(const std::string& name, float& x, float& y, float& z,
                             float& w) const;  // "%f, %f, %f, %f"

    // Copies are CXmlDomElements all the way down.
    TiXmlNode* Clone() const override;
};
