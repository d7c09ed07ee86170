#pragma once

#include <tinyxml.h>

#include <string>

#include "XmlFile.h"

// Element-only steps over a CXmlNodeHandle: comments and text between elements are passed over.
inline bool VisIsXmlElement(const CXmlNodeHandle& handle) {
    return handle.GetNode() && handle.GetNode()->Type() == TiXmlNode::TINYXML_ELEMENT;
}

// The next sibling element; false and unchanged without one.
inline bool VisToNextXmlElement(CXmlNodeHandle& handle) {
    CXmlNodeHandle next(handle);
    while (next.ToNextSibling()) {
        if (VisIsXmlElement(next)) {
            handle = next;
            return true;
        }
    }
    return false;
}

// The first child element; false and unchanged without one.
inline bool VisToFirstXmlElement(CXmlNodeHandle& handle) {
    CXmlNodeHandle child(handle);
    if (!child.GetNode() || !child.ToFirstChild()) return false;
    if (!VisIsXmlElement(child) && !VisToNextXmlElement(child)) return false;
    handle = child;
    return true;
}

// Depth first from the handle's node: itself, its subtree, then its later siblings with theirs, elements only
// (CXmlNodeHandle::Find also stops at a text or comment of that value). False and unchanged when none.
inline bool VisFindXmlElement(CXmlNodeHandle& handle, const std::string& name) {
    CXmlNodeHandle node(handle);
    if (!node.GetNode()) return false;
    do {
        if (VisIsXmlElement(node) && node.GetName() == name) {
            handle = node;
            return true;
        }
        CXmlNodeHandle child(node);
        if (child.ToFirstChild() && VisFindXmlElement(child, name)) {
            handle = child;
            return true;
        }
    } while (node.ToNextSibling());
    return false;
}
