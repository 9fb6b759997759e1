// The namespace managers. The managers with declarations share one format of
// a declaration and one way of applying the text to a document.
#include "framework/foundation/NamespaceManager.h"

#include "framework/foundation/StringUtilities.h"
#include "framework/foundation/XMLDomCalls.h"

#include "platform/com/ComError.h"
#include "platform/com/Variant.h"

namespace {

/// "xmlns:{prefix}='{uri}' ".
_bstr_t FormatDeclaration(const _bstr_t& prefix, const _bstr_t& namespaceURI)
{
    // The URI goes in last, so a "{0}" inside it is never taken for a placeholder. For fdt the
    // result is "xmlns:fdt='x-schema:FDTDataTypesSchema.xml' "; the closing blank lets
    // declarations be joined by plain appending.
    const _bstr_t withPrefix = CStringUtilities::ReplaceFirst(u"xmlns:{0}='{1}' ", u"{0}", prefix);
    return CStringUtilities::ReplaceFirst(withPrefix, u"{1}", CStringUtilities::EscapeAttributeValue(namespaceURI));
}

/// Sets "SelectionNamespaces" when there are declarations.
void ApplyDeclarations(IXMLDOMDocument2* document, const _bstr_t& declarations)
{
    // Tested before the empty text, so a null document raises even when there is nothing to
    // declare.
    if (!document)
        _com_issue_error(E_POINTER);
    // Returning here leaves declarations that the document already has in force.
    if (declarations.length() == 0)
        return;
    // The property is set as a whole, so this text replaces earlier declarations instead of adding
    // to them.
    XMLDomCalls::Check(document->setProperty(_bstr_t(u"SelectionNamespaces"), _variant_t(declarations)));
}

} // namespace

// Unlike the other managers, this one accepts a null document.
void CNullNamespaceManager::ApplyTo(IXMLDOMDocument2* /*document*/) const {}

void CNullNamespaceManager::AddNamespace(const _bstr_t& /*prefix*/, const _bstr_t& /*namespaceURI*/) {}

void CNamespaceManager::ApplyTo(IXMLDOMDocument2* document) const
{
    ApplyDeclarations(document, m_declarations);
}

void CNamespaceManager::AddNamespace(const _bstr_t& prefix, const _bstr_t& namespaceURI)
{
    // Nothing is looked up or merged: a prefix added twice appears twice in the text.
    m_declarations += FormatDeclaration(prefix, namespaceURI);
}

CFdtCommonNamespaceManager::CFdtCommonNamespaceManager()
{
    static constexpr const char16_t* kDeclarations[][2] = {
        {u"fdt", u"x-schema:FDTDataTypesSchema.xml"},       {u"dtmInfo", u"x-schema:DTMInformationSchema.xml"},
        {u"appId", u"x-schema:FDTApplicationIdSchema.xml"}, {u"func", u"x-schema:DTMFunctionsSchema.xml"},
        {u"ops", u"x-schema:FDTOperationPhaseSchema.xml"},
    };
    // The order of the table is the order of the declarations in the text.
    for (const auto& [prefix, uri] : kDeclarations)
        m_declarations += FormatDeclaration(prefix, uri);
}

void CFdtCommonNamespaceManager::ApplyTo(IXMLDOMDocument2* document) const
{
    ApplyDeclarations(document, m_declarations);
}

void CFdtCommonNamespaceManager::AddNamespace(const _bstr_t& /*prefix*/, const _bstr_t& /*namespaceURI*/) {}
