// CXMLLoaderImpl: the XML loader over the platform's DOM documents and its XDR
// schema cache.
//
// Documents are DOMDocument30 objects with asynchronous loading off. A
// validating load attaches the loader's schema collection (XMLSchemaCache30)
// and lets the parse validate; the collection is filled from schema files,
// each under "x-schema:" + its file name, the first file of a name winning.
// One recursive lock serialises the loads, the report of the last parse error
// and every schema operation, so the collection never changes or goes while a
// validating load uses it; the collection locks itself as well and a document
// holds its own reference on it. Any thread may call any operation.
//
//   CXMLLoaderImpl loader;                               // a private loader
//   loader.AddSchemasFromDirectory(schemaPath, true);
//   IXMLDOMDocument2Ptr document;
//   loader.LoadFromString(document, text, true, GetNullNamespaceManager());
#pragma once

#include "framework/foundation/XMLLoader.h"
#include "framework/foundation/BaseException.h"

#include "platform/win32/CriticalSection.h"

class CXMLLoaderImpl final : public CXMLLoader
{
public:
    CXMLLoaderImpl();
    ~CXMLLoaderImpl() override;
    CXMLLoaderImpl(const CXMLLoaderImpl&) = delete;
    CXMLLoaderImpl& operator=(const CXMLLoaderImpl&) = delete;

    bool IsValid(const _bstr_t& label, const _bstr_t& xml, bool validate) override;
    void Validate(const _bstr_t& label, const _bstr_t& xml, bool validate) override;
    void LoadFromFile(IXMLDOMDocument2Ptr& document, const _bstr_t& path, bool validate,
                      const INamespaceManager& manager) override;
    void LoadFromString(IXMLDOMDocument2Ptr& document, const _bstr_t& xml, bool validate,
                        const INamespaceManager& manager) override;
    _bstr_t GetLastErrorText() override;
    void ResetSchemaCache() override;
    IXMLDOMSchemaCollectionPtr GetSchemaCache() override;
    void SetSchemaCache(IXMLDOMSchemaCollection* collection) override;
    bool AddSchemas(const _bstr_t& directory, const std::vector<_bstr_t>& names) override;
    bool AddSchemasFromDirectory(const _bstr_t& directory, bool recurse) override;
    void CheckNamespace(IXMLDOMDocument2* document, const _bstr_t& namespaceURI) override;
    void SetResolveExternals(bool resolve) override;

private:
    /// A new document set up for a validating or a plain parse. 534 when it
    /// cannot be created.
    IXMLDOMDocument2Ptr CreateDOMDocument(bool validate);
    /// Parses `source` (a path when `fromFile`, else the text) into `document`.
    void Load(IXMLDOMDocument2Ptr& document, const _bstr_t& source, bool fromFile, bool validate,
              const INamespaceManager& manager);
    /// Makes the last error text the report of `document`'s parse error.
    void BuildParseReport(IXMLDOMDocument2* document);
    /// The failure of loading `xml` as IsValid and Validate see it, with the
    /// details "XML validation at -->" + label + "<-- failed!\n" + the
    /// collected details; no error when it loads.
    CBaseException CheckLoad(const _bstr_t& label, const _bstr_t& xml, bool validate, _bstr_t& details);
    /// Creates the schema collection when there is none; false when that fails.
    bool EnsureSchemaCollection();
    /// Adds the schema file at `path` unless its namespace is present; a
    /// failure is logged. True when it was added.
    bool AddSchema(const _bstr_t& path);
    /// Appends the schema files of `directory` to `files`.
    void CollectSchemaFiles(const _bstr_t& directory, std::vector<_bstr_t>& files, bool recurse);

    _bstr_t m_lastErrorText;              // guarded by m_cs
    IXMLDOMSchemaCollectionPtr m_schemas; // guarded by m_cs
    CRITICAL_SECTION m_cs;
    bool m_resolveExternals = false; // guarded by m_cs
};
