// The node operations of CXMLUtilities. Every DOM call is checked; a failing
// HRESULT leaves as its COM error, a missing argument or node as the
// operation's CBaseException.
#include "framework/foundation/XMLUtilities.h"

#include "framework/foundation/BaseException.h"
#include "framework/foundation/ErrorCode.h"
#include "framework/foundation/XMLDomCalls.h"

#include "platform/com/ComError.h"
#include "platform/com/Variant.h"

#include <algorithm>

namespace {

using namespace XMLDomCalls;

/// `node` itself for an empty XPath, else the first node it selects.
IXMLDOMNodePtr SelectTarget(IXMLDOMNode* node, const _bstr_t& xpath)
{
    // The empty XPath is answered here and never run as a query.
    return xpath.length() == 0 ? IXMLDOMNodePtr(node) : XMLDomCalls::SelectFirst(node, xpath);
}

// Reads the value as a variant and leaves the conversion to text to _variant_t, so a value that
// has no text form raises instead of coming back empty.
_bstr_t ValueText(IXMLDOMNode* node)
{
    _variant_t value;
    Check(node->get_nodeValue(&value));
    return static_cast<_bstr_t>(value); // an element's null value raises DISP_E_TYPEMISMATCH
}

// The line comes in as a parameter because __LINE__ in this body would name the helper; each
// caller passes its own, so the error location points at the check that failed.
[[noreturn]] void ThrowInvalidArgument(const OLECHAR* operation, int line)
{
    throw CBaseException(FormatLocation(operation, __FILE__, line), ERR_INVALID_ARGUMENT, u"");
}

} // namespace

_bstr_t CXMLUtilities::GetNodeValue(IXMLDOMNode* node, const _bstr_t& xpath, bool required)
{
    if (!node)
        ThrowInvalidArgument(u"CXMLUtilities::GetNodeValue", __LINE__);
    const IXMLDOMNodePtr found = XMLDomCalls::SelectFirst(node, xpath);
    if (!found)
    {
        // A missing node is an error only for a required value; an optional one reads as empty
        // text, which the caller cannot tell from a node whose value is empty.
        if (required)
            throw CBaseException(DTM_LOCATION(u"CXMLUtilities::GetNodeValue"), ERR_INVALID_XPATH, xpath);
        return _bstr_t(u"");
    }
    return ValueText(found);
}

void CXMLUtilities::SetNodeValue(IXMLDOMNode* node, const _bstr_t& xpath, const _bstr_t& value)
{
    if (!node)
        return;
    const IXMLDOMNodePtr found = XMLDomCalls::SelectFirst(node, xpath);
    if (found)
        Check(found->put_nodeValue(_variant_t(value)));
}

_bstr_t CXMLUtilities::GetAttributeValue(IXMLDOMNode* node, const _bstr_t& xpath, const _bstr_t& name, bool required)
{
    if (!node)
        ThrowInvalidArgument(u"CXMLUtilities::GetAttributeValue", __LINE__);
    const IXMLDOMNodePtr target = SelectTarget(node, xpath);
    if (!target)
    {
        if (required)
            throw CBaseException(DTM_LOCATION(u"CXMLUtilities::GetAttributeValue"), ERR_INVALID_XPATH, xpath);
        return _bstr_t(u"");
    }
    // Each attribute is tested against both names before the next one is looked at, so position
    // decides and a full match has no priority. With fdt:tag="A" ahead of tag="B", asking for
    // "tag" gives "A".
    for (const IXMLDOMNodePtr& attribute : AttributeNodes(target))
        if (BaseName(attribute) == name || NodeName(attribute) == name)
            return ValueText(attribute);
    if (required)
        throw CBaseException(DTM_LOCATION(u"CXMLUtilities::GetAttributeValue"), ERR_MISSING_XML_ATTRIBUTE, name);
    return _bstr_t(u"");
}

void CXMLUtilities::SetAttributeValue(IXMLDOMNode* node, const _bstr_t& xpath, const _bstr_t& name,
                                      const _bstr_t& value)
{
    if (!node)
        ThrowInvalidArgument(u"CXMLUtilities::SetAttributeValue", __LINE__);
    const IXMLDOMNodePtr target = SelectTarget(node, xpath);
    if (!target)
        return;
    const IXMLDOMNamedNodeMapPtr attributes = Attributes(target);
    IXMLDOMNodePtr present;
    // The lookup goes by full name, unlike the base name match in GetAttributeValue. If only
    // fdt:tag is present, setting "tag" finds nothing and adds a second attribute; reading "tag"
    // afterwards still gives the value of fdt:tag when that one comes first.
    if (attributes)
        Check(attributes->getNamedItem(name, &present));
    if (present)
    {
        Check(present->put_nodeValue(_variant_t(value)));
        return;
    }
    // Attributes are created by the document. A document node has no owner document, so when the
    // caller passes the document itself it is used directly.
    IXMLDOMDocument2Ptr document;
    if (NodeType(node) == NODE_DOCUMENT)
        document = IXMLDOMDocument2Ptr(node);
    else
        Check(node->get_ownerDocument(&document));
    IXMLDOMAttributePtr attribute;
    Check(document->createAttribute(name, &attribute));
    // The value is set while the attribute is still detached, so a failure here leaves the target
    // unchanged.
    Check(attribute->put_nodeValue(_variant_t(value)));
    IXMLDOMNodePtr added;
    Check(attributes->setNamedItem(attribute, &added)); // a target without attributes: E_POINTER
}

void CXMLUtilities::RemoveXMLAttribute(IXMLDOMNode* element, const _bstr_t& name)
{
    if (!element || NodeType(element) != NODE_ELEMENT)
        ThrowInvalidArgument(u"CXMLUtilities::RemoveXMLAttribute", __LINE__);
    const IXMLDOMElementPtr asElement(element);
    // FAILED is used in place of Check so that a refused removal leaves as the invalid argument
    // error and not as a COM error.
    if (!asElement || FAILED(asElement->removeAttribute(name)))
        ThrowInvalidArgument(u"CXMLUtilities::RemoveXMLAttribute", __LINE__);
}

void CXMLUtilities::RemoveXMLElement(IXMLDOMNode* element)
{
    if (!element)
        ThrowInvalidArgument(u"CXMLUtilities::RemoveXMLElement", __LINE__);
    // Removal goes through the parent, so a detached node is refused. The document element does
    // have a parent, the document, and can be removed.
    IXMLDOMNodePtr parent;
    Check(element->get_parentNode(&parent));
    if (!parent)
        ThrowInvalidArgument(u"CXMLUtilities::RemoveXMLElement", __LINE__);
    IXMLDOMNodePtr removed;
    Check(parent->removeChild(element, &removed));
    if (!removed)
        ThrowInvalidArgument(u"CXMLUtilities::RemoveXMLElement", __LINE__);
}

void CXMLUtilities::ReplaceXMLElement(IXMLDOMNode* oldElement, IXMLDOMNode* newElement)
{
    if (!oldElement || !newElement)
        ThrowInvalidArgument(u"CXMLUtilities::ReplaceXMLElement", __LINE__);
    IXMLDOMNodePtr parent;
    Check(oldElement->get_parentNode(&parent));
    if (!parent)
        ThrowInvalidArgument(u"CXMLUtilities::ReplaceXMLElement", __LINE__);
    IXMLDOMNodePtr replaced;
    // The DOM takes the new node first and the old one second. The new node itself goes in, not a
    // copy, so one that already sits in a tree leaves its former place.
    Check(parent->replaceChild(newElement, oldElement, &replaced));
    if (!replaced)
        ThrowInvalidArgument(u"CXMLUtilities::ReplaceXMLElement", __LINE__);
}

void CXMLUtilities::AppendChild(IXMLDOMNode* parent, IXMLDOMNode* child, bool clone, bool asFirst)
{
    if (!parent || !child)
        _com_issue_error(E_POINTER);
    // Without clone the child itself is inserted, and the DOM takes it out of any parent it had.
    // With clone the deep copy replaces it here and the original stays where it is.
    IXMLDOMNodePtr node(child);
    if (clone)
        Check(child->cloneNode(VARIANT_TRUE, &node));
    // Stays null when asFirst is false and also when the parent has no children; both cases end in
    // appendChild below.
    IXMLDOMNodePtr first;
    if (asFirst)
        Check(parent->get_firstChild(&first));
    IXMLDOMNodePtr inserted;
    if (first)
        Check(parent->insertBefore(node, _variant_t(static_cast<IUnknown*>(first)), &inserted));
    else
        Check(parent->appendChild(node, &inserted));
}

void CXMLUtilities::AppendChildAt(IXMLDOMNode* node, const _bstr_t& parentXPath, IXMLDOMNode* child, bool clone,
                                  bool asFirst)
{
    if (!node)
        _com_issue_error(E_POINTER);
    // A parent that is not found arrives as null, and the check in AppendChild turns it into
    // E_POINTER.
    AppendChild(XMLDomCalls::SelectFirst(node, parentXPath), child, clone, asFirst);
}

void CXMLUtilities::InsertChildBefore(IXMLDOMNode* parent, IXMLDOMNode* child, const std::vector<_bstr_t>& names)
{
    if (!parent)
        _com_issue_error(E_POINTER);
    const auto isNamed = [&](const _bstr_t& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    IXMLDOMNodePtr current;
    Check(parent->get_firstChild(&current));
    // Only the unbroken run of listed names at the start is skipped. With children A, B, C, A and
    // the names A and B, the walk stops at C and the new child lands before C; the last A is not
    // looked at. A comment or text node ends the run too, unless its node name is listed.
    while (current && (isNamed(NodeName(current)) || isNamed(BaseName(current))))
    {
        IXMLDOMNodePtr next;
        Check(current->get_nextSibling(&next));
        current = next;
    }
    IXMLDOMNodePtr inserted;
    if (current)
        Check(parent->insertBefore(child, _variant_t(static_cast<IUnknown*>(current)), &inserted));
    else
        Check(parent->appendChild(child, &inserted));
}

IXMLDOMNodePtr CXMLUtilities::CloneNode(IXMLDOMNode* source, const _bstr_t& newName)
{
    if (!source)
        ThrowInvalidArgument(u"CXMLUtilities::CloneNode", __LINE__);
    // The recursive calls below pass an empty name, so newName renames only the top element and
    // descendants keep their own names.
    const _bstr_t name = newName.length() > 0 ? newName : NodeName(source);
    IXMLDOMDocument2Ptr document;
    Check(source->get_ownerDocument(&document));
    _bstr_t namespaceURI;
    Check(source->get_namespaceURI(namespaceURI.GetAddress()));
    // The DOM fixes an element's name and namespace at creation, so a renamed copy has to be built
    // as a new element and then filled.
    const IXMLDOMNodePtr copy = CreateElementNode(document, name, namespaceURI);
    if (!copy)
        throw CBaseException(DTM_LOCATION(u"CXMLUtilities::CloneNode"), ERR_UNKNOWN_ERROR,
                             u"Fail to create new XML node.");

    if (const IXMLDOMNamedNodeMapPtr attributes = Attributes(source))
    {
        const IXMLDOMNamedNodeMapPtr copiedAttributes = Attributes(copy);
        // An attribute node belongs to one element, so each one is created anew in the same
        // document and not moved from the source.
        for (const IXMLDOMNodePtr& attribute : AttributeNodes(source))
        {
            IXMLDOMAttributePtr copiedAttribute;
            Check(document->createAttribute(NodeName(attribute), &copiedAttribute));
            // The value travels as a variant, with no conversion to text on the way.
            _variant_t value;
            Check(attribute->get_nodeValue(&value));
            Check(copiedAttribute->put_nodeValue(value));
            IXMLDOMNodePtr added;
            Check(copiedAttributes->setNamedItem(copiedAttribute, &added));
        }
    }

    IXMLDOMNodePtr child;
    Check(source->get_firstChild(&child));
    while (child)
    {
        IXMLDOMNodePtr copiedChild;
        // Child elements come back through this method, so the recursion goes as deep as the
        // elements are nested. The other kinds of node are copied by the DOM.
        if (NodeType(child) == NODE_ELEMENT)
            copiedChild = CloneNode(child, _bstr_t(u""));
        else
            Check(child->cloneNode(VARIANT_TRUE, &copiedChild)); // text, CDATA, comments, PIs as themselves
        IXMLDOMNodePtr appended;
        // Appending in source order keeps the order of the children, mixed text included.
        Check(copy->appendChild(copiedChild, &appended));
        IXMLDOMNodePtr next;
        // The step is taken from the source child, not from its copy, whose siblings belong to the
        // new tree.
        Check(child->get_nextSibling(&next));
        child = next;
    }
    return copy;
}
