// Helpers for comparing built documents as parsed trees: the attributes of an
// element in their order, the names of its child elements, and a document
// parsed again from its text.
//
//   IXMLDOMDocument2Ptr answer = doctest::Reparse(builder.GetXML());
//   EXPECT_EQ(doctest::ChildNames(doctest::Root(answer)), (std::vector<std::string>{"ControlData"}));
//   EXPECT_EQ(doctest::Attributes(element), (doctest::AttributeList{{"tag", "Tag"}, {"value", "T1"}}));
#pragma once

#include "tests/framework/foundation/XMLTestSupport.h"

#include "framework/foundation/NamespaceManager.h"

#include "platform/com/Bstr.h"
#include "platform/xml/MsXml.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace doctest {

using AttributeList = std::vector<std::pair<std::string, std::string>>;

/// `text` parsed again, with the FDT-common prefixes for queries.
inline IXMLDOMDocument2Ptr Reparse(const _bstr_t& text)
{
    return xmltest::Parse(text.view(), GetFdtCommonNamespaceManager());
}

inline IXMLDOMElementPtr Root(IXMLDOMDocument2* document)
{
    IXMLDOMElementPtr root;
    EXPECT_EQ(document->get_documentElement(&root), S_OK);
    return root;
}

inline std::string Name(IXMLDOMNode* node)
{
    _bstr_t name;
    EXPECT_EQ(node->get_nodeName(name.GetAddress()), S_OK);
    return xmltest::U8(name);
}

/// Name and value of every attribute (namespace declarations included), in order.
inline AttributeList Attributes(IXMLDOMNode* node)
{
    AttributeList list;
    IXMLDOMNamedNodeMapPtr attributes;
    EXPECT_EQ(node->get_attributes(&attributes), S_OK);
    LONG length = 0;
    EXPECT_EQ(attributes->get_length(&length), S_OK);
    for (LONG i = 0; i < length; ++i)
    {
        IXMLDOMNodePtr attribute;
        EXPECT_EQ(attributes->get_item(i, &attribute), S_OK);
        _variant_t value;
        EXPECT_EQ(attribute->get_nodeValue(&value), S_OK);
        list.emplace_back(Name(attribute), xmltest::U8(static_cast<_bstr_t>(value)));
    }
    return list;
}

/// The child elements of `node`, in order.
inline std::vector<IXMLDOMNodePtr> ChildElements(IXMLDOMNode* node)
{
    std::vector<IXMLDOMNodePtr> children;
    IXMLDOMNodePtr child;
    node->get_firstChild(&child);
    while (child)
    {
        DOMNodeType type = NODE_INVALID;
        EXPECT_EQ(child->get_nodeType(&type), S_OK);
        if (type == NODE_ELEMENT)
            children.push_back(child);
        IXMLDOMNodePtr next;
        child->get_nextSibling(&next);
        child = next;
    }
    return children;
}

inline std::vector<std::string> ChildNames(IXMLDOMNode* node)
{
    std::vector<std::string> names;
    for (const IXMLDOMNodePtr& child : ChildElements(node))
        names.push_back(Name(child));
    return names;
}

/// The nodes `query` selects below `node`.
inline std::vector<IXMLDOMNodePtr> SelectAll(IXMLDOMNode* node, const char16_t* query)
{
    std::vector<IXMLDOMNodePtr> nodes;
    IXMLDOMNodeListPtr list;
    EXPECT_EQ(node->selectNodes(_bstr_t(query), &list), S_OK);
    LONG length = 0;
    EXPECT_EQ(list->get_length(&length), S_OK);
    for (LONG i = 0; i < length; ++i)
    {
        IXMLDOMNodePtr item;
        EXPECT_EQ(list->get_item(i, &item), S_OK);
        nodes.push_back(item);
    }
    return nodes;
}

} // namespace doctest
