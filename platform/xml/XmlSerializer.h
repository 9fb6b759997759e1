// XmlSerializer: the `xml` text of a document or of any node.
//
// Form: "<x/>" for an element without children, attribute values in double
// quotes in map order, no indentation and no separators, PIs (the XML
// declaration among them), comments and CDATA sections as they stand. Text
// escapes &, <, > and CR; attribute values also ", tab and LF, so that the
// text always reloads to the same data.
//
// Namespaces: an element or attribute name whose URI is not bound to its
// prefix (or, unprefixed, as the default) by what is written around it gets
// a declaration on its element; a name with an empty URI is written bare,
// and no empty declaration is ever added. A node's own text also carries the
// declarations from above it for every prefix its subtree uses, and for the
// default namespace when an unprefixed element uses it, so that it loads
// alone as it reads inside its document.
//
//   XmlSerializer::Serialize(*element);   // u"<fdt:X xmlns:fdt=\"...\"/>"
#pragma once

#include <string>

class XmlNode;

class XmlSerializer
{
public:
    static std::u16string Serialize(const XmlNode& node);
};
