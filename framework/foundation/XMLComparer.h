// CXMLComparer: whether two element trees carry the same attribute data.
//
// Each tree is flattened into records, one per attribute: the element path,
// "/", the attribute's name, U+0001 and its value. The two multisets of
// records must be equal, so the order of attributes and of sibling elements
// does not matter while the number of occurrences does; namespace
// declarations (any attribute whose name contains "xmlns"), text, comments and
// processing instructions are ignored, and values compare as exact texts.
// The passed node's own name stands in its own records only; a child C
// records under "/CC", a grandchild G under "/C/GG". A comparer belongs to one
// thread.
//
//   if (!CXMLComparer().IsEqual(stored, received)) ...
#pragma once

#include "platform/xml/MsXml.h"

#include <string>
#include <vector>

class CXMLComparer
{
public:
    CXMLComparer();
    virtual ~CXMLComparer();

    /// True when `a` and `b` give the same records. A null node raises the
    /// COM error E_POINTER.
    bool IsEqual(IXMLDOMNode* a, IXMLDOMNode* b) const;

private:
    using Records = std::vector<std::u16string>;

    static void Flatten(IXMLDOMNode* node, Records& records, const std::u16string& path);
    static void RecordAttributes(IXMLDOMNode* node, Records& records, const std::u16string& elementPath);
};
