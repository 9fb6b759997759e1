// XMLSchemaCache: the XDR schema cache (class CLSID_XMLSchemaCache30), a
// collection of schemas keyed by namespace URI that documents take as their
// `schemas` and are validated with while they load.
//
// `add` reads one XDR file (XdrSchema) and puts it under its namespace,
// replacing an older entry in its place; a file that cannot be read, is no
// XDR schema or holds a bad value gives E_FAIL with a description in the
// thread's error object, and the collection stays as it was. A schema never
// changes once added. Any thread may use the cache: its own lock guards the
// entries, and a validating load works on the schemas that were present when
// it started (it holds references to them), so entries replaced meanwhile, or
// the last release of the cache by its other owners, cannot pull them away.
//
//   IXMLDOMSchemaCollectionPtr cache;
//   cache.CreateInstance(CLSID_XMLSchemaCache30);
//   cache->add(_bstr_t(u"x-schema:Types.xml"), _variant_t(u"/schemas/Types.xml"));
//   document->putref_schemas(_variant_t(static_cast<IUnknown*>(cache)));
//   document->loadXML(text, &ok);   // validates, fills in defaults
#pragma once

#include "platform/xml/MsXml.h"
#include "platform/xml/XmlValidator.h"

#include "platform/com/ErrorInfo.h"
#include "platform/com/RefCountedObject.h"

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class XdrSchema;

class XMLSchemaCache final : public CRefCountedObject<IXMLDOMSchemaCollection, IXmlDocumentValidator, ISupportErrorInfo>
{
public:
    /// An empty cache with one reference, which the creator hands out.
    XMLSchemaCache() = default;

    // --- IXMLDOMSchemaCollection -------------------------------------------------
    /// `location` is the file path (VT_BSTR; anything else E_INVALIDARG).
    HRESULT add(BSTR namespaceURI, VARIANT location) override;
    /// A copy of the schema's root element (changing it changes nothing here).
    HRESULT get(BSTR namespaceURI, IXMLDOMNode** schema) override;
    HRESULT get_length(LONG* length) override;
    /// In the order the namespaces were first added.
    HRESULT get_namespaceURI(LONG index, BSTR* uri) override;

    // --- IXmlDocumentValidator ---------------------------------------------------
    HRESULT ValidateDocument(XmlDocument& document, XmlValidationError& error) override;

    // --- ISupportErrorInfo -------------------------------------------------------
    /// S_OK for IXMLDOMSchemaCollection, whose `add` describes its failures.
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

private:
    using Entry = std::pair<std::u16string, std::shared_ptr<const XdrSchema>>;

    ~XMLSchemaCache() override;

    /// The schema of `namespaceUri`; null when there is none.
    std::shared_ptr<const XdrSchema> Find(std::u16string_view namespaceUri) const;

    mutable std::mutex m_lock;
    std::vector<Entry> m_entries; // guarded by m_lock
};

/// The built-in class's creator for CLSID_XMLSchemaCache30 (an empty cache).
HRESULT CreateXMLSchemaCache30(REFIID riid, void** object);
