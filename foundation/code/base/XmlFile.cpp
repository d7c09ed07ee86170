/*
 * Reads an XML file into a TinyXML document and moves through it with cursor-like handles. The
 * file object owns the nodes and counts its handles; a handle holds only a pointer to the file and
 * one to its current node. A null node stands for the document level, from which ToFirstChild and
 * GoToPath descend. Typed getters and setters convert to and from text and report failure by
 * returning false.
 */
#include "XmlFile.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>

#include "BaseStreamException.h"
#include "BaseStringList.h"
#include "XmlIo.h"

CXmlFile::CXmlFile(const std::string& path)
    : m_Document(std::make_unique<TiXmlDocument>(path.c_str())), m_Path(path) {
    // The result is dropped: a parse error does not stop construction and shows only in m_Loaded.
    Load(path);
}

CXmlFile::~CXmlFile() = default;

bool CXmlFile::Load(const std::string& path) {
    const std::string text = XmlReadFile(path);
    // Deletes the old nodes, so a handle placed before a reload must call ToRoot before anything
    // else.
    m_Document->Clear();
    m_Document->ClearError();
    m_Document->Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    m_Loaded = !m_Document->Error();
    return m_Loaded;
}

bool CXmlFile::Save() {
    return SaveAs(m_Path);
}

bool CXmlFile::SaveAs(const std::string& path) {
    try {
        XmlWriteFile(*m_Document, path);
        return true;
    } catch (const CFsException&) {
        return false;
    }
}

// --- handles ---

namespace {
// Visits a node, then its descendants, then its later siblings. In a tree where b holds c and d
// follows b, starting at b gives b, c, d. Text and comments are compared by their content, so they
// can match too.
TiXmlNode* FindDepthFirst(TiXmlNode* node, const std::string& name) {
    for (; node; node = node->NextSibling()) {
        if (node->ValueStr() == name) return node;
        if (TiXmlNode* found = FindDepthFirst(node->FirstChild(), name)) return found;
    }
    return nullptr;
}
}  // namespace

CXmlNodeHandle::CXmlNodeHandle(CXmlFile& file) : m_Node(file.m_Document->RootElement()), m_File(&file) {
    ++m_File->m_HandleCount;
}

CXmlNodeHandle::CXmlNodeHandle(const CXmlNodeHandle& other) : m_Node(other.m_Node), m_File(other.m_File) {
    ++m_File->m_HandleCount;
}

CXmlNodeHandle& CXmlNodeHandle::operator=(const CXmlNodeHandle& other) {
    if (this != &other) {
        // Done before m_File changes, so each file's count matches the handles that point at it.
        --m_File->m_HandleCount;
        m_File = other.m_File;
        m_Node = other.m_Node;
        ++m_File->m_HandleCount;
    }
    return *this;
}

// Writes to the file object, which must therefore outlive its handles.
CXmlNodeHandle::~CXmlNodeHandle() {
    --m_File->m_HandleCount;
}

bool CXmlNodeHandle::ToRoot() {
    m_Node = m_File->m_Document->RootElement();
    return m_Node != nullptr;
}

bool CXmlNodeHandle::ToFirstChild() {
    TiXmlNode* base = m_Node ? m_Node : m_File->m_Document.get();
    // Without a child the position falls back to the document level, whereas ToParent and
    // ToNextSibling stay put when they fail.
    m_Node = base->FirstChild();
    return m_Node != nullptr;
}

bool CXmlNodeHandle::ToParent() {
    if (!m_Node || !m_Node->Parent()) return false;
    TiXmlNode* parent = m_Node->Parent();
    // Leaving a top-level node succeeds and gives the document level; the next call then returns
    // false.
    m_Node = parent->ToDocument() ? nullptr : parent;
    return true;
}

bool CXmlNodeHandle::ToNextSibling() {
    if (!m_Node || !m_Node->NextSibling()) return false;
    m_Node = m_Node->NextSibling();
    return true;
}

bool CXmlNodeHandle::IsComment() const {
    return m_Node && m_Node->Type() == TiXmlNode::TINYXML_COMMENT;
}

// The current node is tested first, so repeating a search for the same name finds the same node.
// To get the next match, move on before calling again. A failed search keeps the position.
bool CXmlNodeHandle::Find(const std::string& name) {
    TiXmlNode* found = FindDepthFirst(m_Node, name);
    if (!found) return false;
    m_Node = found;
    return true;
}

bool CXmlNodeHandle::GoToPath(const CBaseStringList& path, bool create) {
    size_t position = 0;
    while (path.Next(position)) {
        const std::string& name = path.Get(position);
        // Kept aside because m_Node turns null on a miss, while the new element still needs its
        // parent. For the path a, b with only a present, create adds b under a; without create the
        // call fails and leaves the handle at the document level.
        TiXmlNode* parent = m_Node ? m_Node : m_File->m_Document.get();
        TiXmlNode* child = parent->FirstChild();
        while (child && child->ValueStr() != name) child = child->NextSibling();
        m_Node = child;
        if (child) continue;
        if (!create) return false;
        m_Node = parent->LinkEndChild(new TiXmlElement(name));
    }
    return true;
}

bool CXmlNodeHandle::AddChild(const std::string& name) {
    if (!m_Node) return false;
    // Moves onto the new child, so a second call nests deeper; call ToParent first to add a
    // sibling. An existing child of that name is not reused.
    m_Node = m_Node->LinkEndChild(new TiXmlElement(name));
    return true;
}

std::string CXmlNodeHandle::GetName() const {
    return m_Node ? m_Node->ValueStr() : std::string();
}

std::string CXmlNodeHandle::GetText() const {
    // Only the first child counts: text placed after a child element is not returned.
    const TiXmlNode* child = m_Node ? m_Node->FirstChild() : nullptr;
    return child && child->ToText() ? child->ValueStr() : std::string();
}

bool CXmlNodeHandle::GetTextString(std::string& out) const {
    const std::string text = GetText();
    if (text.empty()) return false;
    out = text;
    return true;
}

bool CXmlNodeHandle::GetTextInt(int& out) const {
    const std::string text = GetText();
    if (text.empty()) return false;
    // Text that is no number gives 0 and still returns true; only empty text leaves the output
    // alone.
    out = std::atoi(text.c_str());
    return true;
}

bool CXmlNodeHandle::GetTextFloat(float& out) const {
    const std::string text = GetText();
    if (text.empty()) return false;
    out = float(std::atof(text.c_str()));
    return true;
}

std::string CXmlNodeHandle::GetAttribute(const std::string& name) const {
    const TiXmlElement* element = m_Node ? m_Node->ToElement() : nullptr;
    const char* value = element ? element->Attribute(name.c_str()) : nullptr;
    return value ? value : "";
}

std::vector<std::pair<std::string, std::string>> CXmlNodeHandle::GetAttributeList() const {
    std::vector<std::pair<std::string, std::string>> list;
    const TiXmlElement* element = m_Node ? m_Node->ToElement() : nullptr;
    for (const TiXmlAttribute* attribute = element ? element->FirstAttribute() : nullptr; attribute;
         attribute = attribute->Next())
        list.emplace_back(attribute->Name(), attribute->Value());
    return list;
}

bool CXmlNodeHandle::GetAttributeString(const std::string& name, std::string& out) const {
    const std::string value = GetAttribute(name);
    // An attribute present with an empty value is refused like a missing one, and the output keeps
    // its value.
    if (value.empty()) return false;
    out = value;
    return true;
}

bool CXmlNodeHandle::GetAttributeInt(const std::string& name, int& out) const {
    const std::string value = GetAttribute(name);
    if (value.empty()) return false;
    out = std::atoi(value.c_str());
    return true;
}

bool CXmlNodeHandle::GetAttributeFloat(const std::string& name, float& out) const {
    const std::string value = GetAttribute(name);
    if (value.empty()) return false;
    out = float(std::atof(value.c_str()));
    return true;
}

bool CXmlNodeHandle::SetAttribute(const std::string& name, const std::string& value) {
    TiXmlElement* element = m_Node ? m_Node->ToElement() : nullptr;
    // Comments, text and the document level carry no attributes.
    if (!element) return false;
    element->SetAttribute(name, value);
    return true;
}

bool CXmlNodeHandle::SetAttributeInt(const std::string& name, int value) {
    return SetAttribute(name, std::to_string(value));
}

bool CXmlNodeHandle::SetAttributeFloat(const std::string& name, float value) {
    char buffer[64];
    // Nine decimals, so 0.1f is written as 0.100000001. The largest float needs 39 digits before
    // the point, about 50 characters in all, which the buffer holds.
    std::snprintf(buffer, sizeof buffer, "%6.9f", double(value));
    return SetAttribute(name, buffer);
}

bool CXmlNodeHandle::SetText(const std::string& text) {
    if (!m_Node) return false;
    // Only a childless element gets a new text node. If the first child is something else, such as
    // an element, the call returns false and changes nothing.
    if (!m_Node->FirstChild() && m_Node->ToElement()) m_Node->LinkEndChild(new TiXmlText(""));
    TiXmlText* first = m_Node->FirstChild() ? m_Node->FirstChild()->ToText() : nullptr;
    if (!first) return false;
    first->SetValue(text);
    return true;
}

bool CXmlNodeHandle::SetTextInt(int value) {
    return SetText(std::to_string(value));
}
