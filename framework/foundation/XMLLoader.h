// CXMLLoader: creates, parses and optionally validates the DOM documents of a
// business object, and keeps the schema collection they are validated with.
//
// A load turns a text or a file into a new IXMLDOMDocument2 and applies the
// given namespace manager to it; a text that does not parse (or validate)
// raises CBaseException 526 (ERR_INVALID_XML_FORMAT) whose details are the
// parse report ("Error #: c00ce550\n Line #: 1\n LinePos #: ..."), which also
// stays readable through GetLastErrorText. Validation uses the XDR schemas of
// the loader's schema collection, keyed "x-schema:" + file name; without a
// collection a validating load writes a level-2 warning and parses without
// validation. One loader is process-wide (GetXMLLoader); private loaders may
// be made freely. Every operation is safe from any thread: loads and schema
// operations are serialised by the loader's recursive lock.
//
//   IXMLDOMDocument2Ptr document;
//   GetXMLLoader()->LoadFromString(document, text, true, GetFdtCommonNamespaceManager());
//   GetXMLLoader()->CheckNamespace(document, u"x-schema:FDTDataTypesSchema.xml");
//   GetXMLLoader()->Validate(u"CDTMBaseImpl::SignalAuditTrailEvent", text, true);
#pragma once

#include "framework/foundation/NamespaceManager.h"

#include "platform/com/Bstr.h"
#include "platform/xml/MsXml.h"

#include <vector>

/// The abstract loader.
class CXMLLoader
{
public:
    /// True when `xml` parses (and validates, when `validate`). A failure is
    /// written as a level-2 entry with the details "XML validation at -->" +
    /// label + "<-- failed!\n" + the parse report, not raised.
    virtual bool IsValid(const _bstr_t& label, const _bstr_t& xml, bool validate) = 0;
    /// As IsValid, but a failure raises 526 with those details.
    virtual void Validate(const _bstr_t& label, const _bstr_t& xml, bool validate) = 0;
    /// Parses the file at `path` into a new document (see LoadFromString).
    virtual void LoadFromFile(IXMLDOMDocument2Ptr& document, const _bstr_t& path, bool validate,
                              const INamespaceManager& manager) = 0;
    /// Parses `xml` into a new document with the manager's declarations and
    /// stores it in `document`, which is left untouched on failure. 526 for a
    /// text that does not parse or validate; 534 with the details
    /// "CLSID_DOMDocument30" when no document can be created; a failing DOM
    /// call raises its COM error.
    virtual void LoadFromString(IXMLDOMDocument2Ptr& document, const _bstr_t& xml, bool validate,
                                const INamespaceManager& manager) = 0;
    /// The report of the last failed parse; a later successful load keeps it.
    virtual _bstr_t GetLastErrorText() = 0;
    /// Empties the last error text and drops the schema collection.
    virtual void ResetSchemaCache() = 0;
    /// The schema collection; null when there is none.
    virtual IXMLDOMSchemaCollectionPtr GetSchemaCache() = 0;
    /// Replaces the schema collection (null drops it).
    virtual void SetSchemaCache(IXMLDOMSchemaCollection* collection) = 0;
    /// Adds directory/name for each name in order, creating the collection
    /// when there is none. True when at least one schema was added. A schema
    /// whose namespace is present already is not replaced; one that fails is
    /// logged and skipped.
    virtual bool AddSchemas(const _bstr_t& directory, const std::vector<_bstr_t>& names) = 0;
    /// Adds every file of `directory` whose lower-cased name ends with ".xml"
    /// (names beginning with "." excepted), entries sorted, sub-folders where
    /// they stand when `recurse` (never through a symbolic link). True when at
    /// least one schema was added.
    virtual bool AddSchemasFromDirectory(const _bstr_t& directory, bool recurse) = 0;
    /// Returns when `namespaceURI` is declared or used in `document`; else
    /// raises 526 with the URI as details. A null document raises the COM
    /// error E_POINTER.
    virtual void CheckNamespace(IXMLDOMDocument2* document, const _bstr_t& namespaceURI) = 0;
    /// Decides `resolveExternals` of documents parsed without validation
    /// (false at construction). Nothing external is ever fetched.
    virtual void SetResolveExternals(bool resolve) = 0;
    virtual ~CXMLLoader() = default;
};

/// The library's XML loader; never null. Defined with the other process-wide
/// objects of the library.
CXMLLoader* GetXMLLoader();
