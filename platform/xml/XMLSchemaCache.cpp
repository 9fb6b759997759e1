// XMLSchemaCache: the entries, their lock, the COM faces and the hand-over
// of a snapshot of the entries to each validation.
#include "platform/xml/XMLSchemaCache.h"

#include "platform/xml/XdrSchema.h"
#include "platform/xml/XdrValidator.h"
#include "platform/xml/XmlComOut.h"

#include "platform/com/Bstr.h"
#include "platform/com/ErrorDescription.h"

#include <algorithm>

namespace {

// Keeps a list of loaded schemas keyed by namespace URI, fills it from files and checks documents
// against it. Entries are shared pointers to immutable schemas, so callers copy the pointers while
// holding m_lock and do the slow work, copying a root or validating, after letting it go. Lookups
// scan the vector in order, which lets a namespace's position serve as its index in
// get_namespaceURI.
constexpr std::u16string_view kErrorSource = u"XMLSchemaCache";

} // namespace

XMLSchemaCache::~XMLSchemaCache() = default;

HRESULT CreateXMLSchemaCache30(REFIID riid, void** object)
{
    *object = nullptr;
    XMLSchemaCache* cache = new XMLSchemaCache();
    HRESULT hr = cache->QueryInterface(riid, object);
    // The new object already holds one reference and a successful QueryInterface adds the
    // caller's. Releasing the first leaves the caller as sole owner, or destroys the cache when
    // the interface was refused.
    cache->Release();
    return hr;
}

// --- IXMLDOMSchemaCollection ------------------------------------------------------------

HRESULT XMLSchemaCache::add(BSTR namespaceURI, VARIANT location)
{
    if (location.vt != VT_BSTR)
        return E_INVALIDARG;
    std::u16string namespaceUri(BstrView(namespaceURI));
    std::u16string error;
    // Read outside the lock: a slow file holds up no other user of the cache.
    std::shared_ptr<const XdrSchema> schema =
        XdrSchema::Load(namespaceUri, std::u16string(BstrView(location.bstrVal)), error);
    if (!schema)
    {
        SetErrorDescription(std::u16string(kErrorSource), error);
        return E_FAIL;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    auto found = std::find_if(m_entries.begin(), m_entries.end(),
                              [&namespaceUri](const Entry& entry) { return entry.first == namespaceUri; });
    // Assigning over the old pointer keeps the namespace at its index and drops only the cache's
    // own reference, so a validation still using the old schema is undisturbed.
    if (found != m_entries.end())
        found->second = std::move(schema);
    else
        m_entries.emplace_back(std::move(namespaceUri), std::move(schema));
    return S_OK;
}

std::shared_ptr<const XdrSchema> XMLSchemaCache::Find(std::u16string_view namespaceUri) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    auto found = std::find_if(m_entries.begin(), m_entries.end(),
                              [namespaceUri](const Entry& entry) { return entry.first == namespaceUri; });
    // The pointer is copied before the lock is released, so get can call CopyRoot without the lock
    // even if add replaces the entry meanwhile.
    return found == m_entries.end() ? nullptr : found->second;
}

HRESULT XMLSchemaCache::get(BSTR namespaceURI, IXMLDOMNode** schema)
{
    if (!schema)
        return E_POINTER;
    *schema = nullptr;
    std::shared_ptr<const XdrSchema> found = Find(BstrView(namespaceURI));
    return found ? found->CopyRoot(schema) : S_FALSE;
}

HRESULT XMLSchemaCache::get_length(LONG* length)
{
    if (!length)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(m_lock);
    *length = static_cast<LONG>(m_entries.size());
    return S_OK;
}

HRESULT XMLSchemaCache::get_namespaceURI(LONG index, BSTR* uri)
{
    if (!uri)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(m_lock);
    // With two entries, 0 and 1 pass while -1 and 2 are refused. The check and the read share one
    // lock, because add may reallocate the vector in between.
    if (index < 0 || static_cast<std::size_t>(index) >= m_entries.size())
        return E_INVALIDARG;
    return XmlComOut::Text(m_entries[static_cast<std::size_t>(index)].first, uri);
}

// --- IXmlDocumentValidator ----------------------------------------------------------------

HRESULT XMLSchemaCache::ValidateDocument(XmlDocument& document, XmlValidationError& error)
{
    XdrValidator::Schemas schemas;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        schemas = m_entries; // the validation keeps these schemas alive
    }
    XdrValidator validator(schemas);
    return validator.Validate(document, error);
}

// --- ISupportErrorInfo ----------------------------------------------------------------------

HRESULT XMLSchemaCache::InterfaceSupportsErrorInfo(REFIID riid)
{
    return riid == IID_IXMLDOMSchemaCollection ? S_OK : S_FALSE;
}
