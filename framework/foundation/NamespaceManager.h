// Namespace managers: the prefix declarations that a loaded document's queries
// may use.
//
// A manager applies its declarations to a document as the document property
// "SelectionNamespaces", a text of declarations "xmlns:p='uri' ", each ending
// with one blank. The null manager declares nothing, CNamespaceManager
// collects declarations at run time, and the FDT-common manager holds the
// five fixed prefixes of the FDT common schemas (fdt, dtmInfo, appId, func,
// ops). The process-wide null and FDT-common managers exist from library load
// to unload and never change; a CNamespaceManager is made on the stack by the
// caller that needs its own prefixes. No manager takes a lock.
//
//   CNamespaceManager manager;
//   manager.AddNamespace(u"fdt", u"x-schema:FDTDataTypesSchema.xml");
//   GetXMLLoader()->LoadFromString(document, text, false, manager);
//   GetXMLLoader()->LoadFromString(other, text, false, GetNullNamespaceManager());
#pragma once

#include "platform/com/Bstr.h"
#include "platform/xml/MsXml.h"

/// The abstract namespace manager.
class INamespaceManager
{
public:
    virtual ~INamespaceManager() = default;
    /// Gives `document` the manager's declarations as "SelectionNamespaces";
    /// without declarations the property is left as it is. A null document
    /// raises the COM error E_POINTER, a refused property its HRESULT.
    virtual void ApplyTo(IXMLDOMDocument2* document) const = 0;
    /// Declares `prefix` for `namespaceURI` (managers with a fixed set ignore it).
    virtual void AddNamespace(const _bstr_t& prefix, const _bstr_t& namespaceURI) = 0;
};

/// Declares nothing; ApplyTo and AddNamespace do nothing.
class CNullNamespaceManager final : public INamespaceManager
{
public:
    void ApplyTo(IXMLDOMDocument2* document) const override;
    void AddNamespace(const _bstr_t& prefix, const _bstr_t& namespaceURI) override;
};

/// Collects declarations in the order they are added, empty at construction.
class CNamespaceManager final : public INamespaceManager
{
public:
    void ApplyTo(IXMLDOMDocument2* document) const override;
    /// Appends "xmlns:" + prefix + "='" + URI + "' ". In the URI the markup
    /// characters are written as references (CStringUtilities::EscapeAttributeValue),
    /// so no URI can end a declaration early.
    void AddNamespace(const _bstr_t& prefix, const _bstr_t& namespaceURI) override;

    /// The declarations text; empty when nothing was added.
    const _bstr_t& GetDeclarations() const { return m_declarations; }

private:
    _bstr_t m_declarations;
};

/// The fixed declarations of the FDT common schemas, in this order:
/// fdt "x-schema:FDTDataTypesSchema.xml", dtmInfo "x-schema:DTMInformationSchema.xml",
/// appId "x-schema:FDTApplicationIdSchema.xml", func "x-schema:DTMFunctionsSchema.xml",
/// ops "x-schema:FDTOperationPhaseSchema.xml".
class CFdtCommonNamespaceManager final : public INamespaceManager
{
public:
    CFdtCommonNamespaceManager();

    void ApplyTo(IXMLDOMDocument2* document) const override;
    /// Does nothing: the set is fixed.
    void AddNamespace(const _bstr_t& prefix, const _bstr_t& namespaceURI) override;

    const _bstr_t& GetDeclarations() const { return m_declarations; }

private:
    _bstr_t m_declarations;
};

/// The library's null namespace manager, for loads that need no prefixes.
/// Defined with the other process-wide objects of the library.
const CNullNamespaceManager& GetNullNamespaceManager();
/// The library's FDT-common namespace manager.
const CFdtCommonNamespaceManager& GetFdtCommonNamespaceManager();
