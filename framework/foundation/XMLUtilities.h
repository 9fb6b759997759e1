// CXMLUtilities: reading and editing DOM nodes by XPath.
//
// Stateless class-level operations over the nodes of one caller's thread.
// Queries run relative to the given node in the document's query language
// (names match as written, positions count from 0). Failures raise either a
// CBaseException naming the operation (551 for a missing argument, 558 with
// the XPath for a required node that is missing, 545 with the name for a
// required attribute that is missing, 516) or the COM error of a failing DOM
// call; nothing is caught here. Nodes are borrowed for the call.
//
//   _bstr_t tag = CXMLUtilities::GetAttributeValue(document, u"//DtmDevice", u"tag", true);
//   CXMLUtilities::SetNodeValue(document, u"//CurrentState/@fdt:dtmStateMachine", u"online");
//   CXMLUtilities::InsertChildBefore(device, busInformation, {u"fdt:ChannelReferences"});
#pragma once

#include "platform/com/Bstr.h"
#include "platform/xml/MsXml.h"

#include <vector>

class CXMLUtilities
{
public:
    CXMLUtilities() = delete;

    /// The value, as text, of the first node `xpath` selects below `node`
    /// (an attribute's or a text node's value). A null node: 551. Nothing
    /// selected: 558 with the XPath when `required`, else the empty text. An
    /// element has no value: its conversion raises the COM error
    /// DISP_E_TYPEMISMATCH.
    static _bstr_t GetNodeValue(IXMLDOMNode* node, const _bstr_t& xpath, bool required);

    /// Sets the value of the first node `xpath` selects; nothing when `node`
    /// is null or nothing is selected.
    static void SetNodeValue(IXMLDOMNode* node, const _bstr_t& xpath, const _bstr_t& value);

    /// The value of attribute `name` of the target: `node` itself when
    /// `xpath` is empty, else the first node it selects. The first attribute
    /// whose base name or full name equals `name` counts ("tag" finds
    /// "fdt:tag"). A null node: 551. No target: 558 (XPath) when `required`,
    /// else empty. No such attribute: 545 (name) when `required`, else empty.
    static _bstr_t GetAttributeValue(IXMLDOMNode* node, const _bstr_t& xpath, const _bstr_t& name, bool required);

    /// Replaces the value of attribute `name` (by full name) of the target, or
    /// adds the attribute at the end. A null node: 551. No target: nothing.
    static void SetAttributeValue(IXMLDOMNode* node, const _bstr_t& xpath, const _bstr_t& name, const _bstr_t& value);

    /// Removes attribute `name` of `element`. 551 for a null node, a node that
    /// is no element, or a removal the DOM refuses.
    static void RemoveXMLAttribute(IXMLDOMNode* element, const _bstr_t& name);

    /// Removes `element` from its parent. 551 for a null node, a node without
    /// parent, or a removal that gives no node.
    static void RemoveXMLElement(IXMLDOMNode* element);

    /// Puts `newElement` in the place of `oldElement`. 551 when either is
    /// null, the old one has no parent, or the replacement gives no node.
    static void ReplaceXMLElement(IXMLDOMNode* oldElement, IXMLDOMNode* newElement);

    /// Appends `child` (its deep copy when `clone`) to `parent`, or puts it
    /// before the first child when `asFirst` and there is one. A null parent
    /// raises the COM error E_POINTER.
    static void AppendChild(IXMLDOMNode* parent, IXMLDOMNode* child, bool clone, bool asFirst);

    /// AppendChild under the first node `parentXPath` selects below `node`.
    /// A null node, or no such parent, raises the COM error E_POINTER.
    static void AppendChildAt(IXMLDOMNode* node, const _bstr_t& parentXPath, IXMLDOMNode* child, bool clone,
                              bool asFirst);

    /// Inserts `child` after the leading children of `parent` whose node name
    /// or base name is one of `names` (the elements a schema places before
    /// it), that is before the first child that is none of them, or appends
    /// it. A null parent raises the COM error E_POINTER.
    static void InsertChildBefore(IXMLDOMNode* parent, IXMLDOMNode* child, const std::vector<_bstr_t>& names);

    /// A new element of the source's document named `newName` (the source's
    /// own name when empty), in the source's namespace, with copies of the
    /// source's attributes and of its children: elements by this same rule,
    /// text, CDATA, comments and processing instructions as themselves. The
    /// copy is detached. A null source: 551; no node created: 516 "Fail to
    /// create new XML node.".
    static IXMLDOMNodePtr CloneNode(IXMLDOMNode* source, const _bstr_t& newName);
};
