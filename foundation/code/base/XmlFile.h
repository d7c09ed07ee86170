#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

class CBaseStringList;
class TiXmlDocument;
class TiXmlNode;

// An XML parameter or configuration file: loaded by path through the file system (loose file or archive
// entry) at construction, walked with CXmlNodeHandle, changed in memory and saved straight to the disk.
// Several top-level elements are accepted. One thread at a time.
class CXmlFile {
public:
    // Loads at once; the file input's errors (CFsException 7 when nothing has the path) pass through, a
    // parse error only clears IsLoaded().
    explicit CXmlFile(const std::string& path);
    ~CXmlFile();
    CXmlFile(const CXmlFile&) = delete;
    CXmlFile& operator=(const CXmlFile&) = delete;

    // Replaces the document with the file's contents; true when it parsed without error.
    bool Load(const std::string& path);
    bool IsLoaded() const { return m_Loaded; }
    // Write the document (text mode: CR LF line ends); false when the file cannot be written.
    bool Save();
    bool SaveAs(const std::string& path);

    // The handles currently pointing into this file.
    int GetHandleCount() const { return m_HandleCount; }
    TiXmlDocument& GetDocument() { return *m_Document; }

private:
    friend class CXmlNodeHandle;

    bool m_Loaded = true;
    int m_HandleCount = 0;
    std::unique_ptr<TiXmlDocument> m_Document;
    std::string m_Path;
};

// A cursor into a CXmlFile, copied by value. It stands at a node or at none, which stands for the document
// itself in every navigation. Handles hold plain pointers: they must not outlive the file, and a handle on a
// node removed through another handle is invalid. Getters never throw; missing things give false or "".
class CXmlNodeHandle {
public:
    // Stands at the root element (the document's first child element), or at none without one.
    explicit CXmlNodeHandle(CXmlFile& file);
    CXmlNodeHandle(const CXmlNodeHandle& other);
    CXmlNodeHandle& operator=(const CXmlNodeHandle& other);
    ~CXmlNodeHandle();

    // Navigation: true when the handle moved. Child, parent and sibling mean nodes of any kind.
    bool ToRoot();         // false (at none) without a root element
    bool ToFirstChild();   // of the document when at none; at none on failure
    bool ToParent();       // the root element's parent is the document (none); false and unchanged at none
    bool ToNextSibling();  // false and unchanged without one
    bool IsComment() const;
    // Depth first from the current node: itself, its subtree, then its later siblings with theirs. Exact,
    // case-sensitive comparison of node values. False and unchanged when nothing matches.
    bool Find(const std::string& name);
    // Walks the names below the current node (the document at none), each among the children of the last;
    // with `create` a missing name becomes a new last child element. On a miss without `create`, false at
    // none.
    bool GoToPath(const CBaseStringList& path, bool create);
    // Appends a new element as the last child of the current node and moves to it; false at none.
    bool AddChild(const std::string& name);
    std::string GetName() const;
    TiXmlNode* GetNode() const { return m_Node; }

    // Text: the value of the current node's first child when that child is a text node.
    std::string GetText() const;
    bool GetTextString(std::string& out) const;
    bool GetTextInt(int& out) const;      // atoi
    bool GetTextFloat(float& out) const;  // atof
    // Attributes of the current element; missing on other nodes. The typed getters treat an empty value as
    // missing.
    std::string GetAttribute(const std::string& name) const;
    bool GetAttributeString(const std::string& name, std::string& out) const;
    bool GetAttributeInt(const std::string& name, int& out) const;      // atoi
    bool GetAttributeFloat(const std::string& name, float& out) const;  // atof
    // Name and value text of every attribute of the current element, in document order.
    std::vector<std::pair<std::string, std::string>> GetAttributeList() const;
    // Setters: false when the current node is none or no element.
    bool SetAttribute(const std::string& name, const std::string& value);
    bool SetAttributeInt(const std::string& name, int value);
    bool SetAttributeFloat(const std::string& name, float value);  // "%6.9f"
    // Adds a text child to an element without children, then sets the first child's text; false at none or
    // when the first child is no text node.
    bool SetText(const std::string& text);
    bool SetTextInt(int value);

private:
    TiXmlNode* m_Node = nullptr;
    CXmlFile* m_File = nullptr;
};
