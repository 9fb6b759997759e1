// XmlDocument: node factory, loading, validation seam, properties and the
// built-in class creator.
#include "platform/xml/XmlDocument.h"

#include "platform/xml/XmlAttribute.h"
#include "platform/xml/XmlComOut.h"
#include "platform/xml/XmlElement.h"
#include "platform/xml/XmlLeafNode.h"
#include "platform/xml/XmlNamespaceList.h"
#include "platform/xml/XmlNames.h"
#include "platform/xml/XmlParser.h"
#include "platform/xml/XmlSourceText.h"
#include "platform/xml/XmlValidator.h"

#include "platform/com/Utf.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// setProperty and getProperty compare the caller's name with this one and answer E_INVALIDARG for
// any other.
constexpr std::u16string_view kSelectionNamespaces = u"SelectionNamespaces";

// Set by FailNextDOMDocumentCreation and taken back by the exchange in CreateDOMDocument30, so one
// request fails one creation.
std::atomic<bool> g_failNextCreation{false};

/// "scheme:..." (a URL, which is never fetched).
bool IsUrl(std::u16string_view path)
{
    std::size_t colon = path.find(u':');
    if (colon == std::u16string_view::npos || colon == 0)
        return false;
    auto isAlpha = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    if (!isAlpha(path[0]))
        return false;
    return std::all_of(path.begin() + 1, path.begin() + static_cast<std::ptrdiff_t>(colon), [&](char16_t c) {
        return isAlpha(c) || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
    });
}

bool ReadFile(const std::u16string& path, std::string& bytes)
{
    std::filesystem::path file(Utf16ToUtf8(path));
    std::error_code error;
    // The error_code overload reports a bad path through its result instead of an exception.
    // Directories and missing files end here, while an empty regular file goes on and yields empty
    // bytes.
    if (!std::filesystem::is_regular_file(file, error))
        return false;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

/// True when `text` is a reference ("&lt;", "&#10;", ...) at its start; `length` its size.
bool IsReference(std::u16string_view text, std::size_t& length)
{
    // The caller passes text that begins with '&', so a semicolon is found at index 1 or later.
    // For "&lt;" `end` is 3, the body "lt" and the length 4.
    std::size_t end = text.find(u';');
    if (end == std::u16string_view::npos)
        return false;
    std::u16string_view body = text.substr(1, end - 1);
    length = end + 1;
    if (body == u"lt" || body == u"gt" || body == u"amp" || body == u"apos" || body == u"quot")
        return true;
    if (body.size() < 2 || body[0] != u'#')
        return false;
    // Only a lowercase x marks a hexadecimal reference. "&#x1F;" has the body "#x1F" and the
    // digits "1F"; "&#10;" has the body "#10" and the digits "10".
    bool hex = body[1] == u'x';
    std::u16string_view digits = body.substr(hex ? 2 : 1);
    return !digits.empty() && std::all_of(digits.begin(), digits.end(), [hex](char16_t c) {
        return (c >= u'0' && c <= u'9') || (hex && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')));
    });
}

/// Blank-separated declarations xmlns='uri' or xmlns:p='uri' (either quote; references allowed).
bool IsSelectionNamespaces(std::u16string_view text)
{
    std::size_t at = 0;
    auto skipBlanks = [&] {
        std::size_t start = at;
        while (at < text.size() && XmlNames::IsBlank(text[at]))
            ++at;
        return at > start;
    };
    // The first declaration needs no blank before it; later ones do. "xmlns:a='u' xmlns:b='v'"
    // passes, but without the blank in the middle the second round of the loop returns false. Text
    // that is empty or all blanks passes without entering the loop.
    bool separated = true;
    skipBlanks();
    while (at < text.size())
    {
        if (!separated)
            return false;
        std::size_t nameEnd = at;
        while (nameEnd < text.size() && text[nameEnd] != u'=' && !XmlNames::IsBlank(text[nameEnd]))
            ++nameEnd;
        std::u16string_view name = text.substr(at, nameEnd - at);
        if (!XmlNames::IsQName(name) || !XmlNames::IsNamespaceDeclaration(name))
            return false;
        // Blanks are allowed on both sides of the equals sign.
        at = nameEnd;
        skipBlanks();
        if (at >= text.size() || text[at] != u'=')
            return false;
        ++at;
        skipBlanks();
        if (at >= text.size() || (text[at] != u'\'' && text[at] != u'"'))
            return false;
        // The value runs to the next quote of the same kind, so the other kind may stand inside
        // it.
        char16_t quote = text[at++];
        std::size_t valueEnd = text.find(quote, at);
        if (valueEnd == std::u16string_view::npos)
            return false;
        for (std::size_t i = at; i < valueEnd; ++i)
        {
            if (text[i] == u'<')
                return false;
            std::size_t length = 0;
            if (text[i] == u'&')
            {
                // The view stops at the closing quote, so a semicolon beyond the value cannot
                // complete a reference begun inside it.
                if (!IsReference(text.substr(i, valueEnd - i), length))
                    return false;
                // Stops on the reference's semicolon, since the loop's own increment takes the
                // last step: "&lt;" at i = 10 has length 4 and leaves i at 13.
                i += length - 1;
            }
        }
        at = valueEnd + 1;
        separated = skipBlanks();
    }
    return true;
}

} // namespace

// --- Creation -----------------------------------------------------------------

// One block holds a node and its first value: the node's size is what a parsed
// document costs per node, beside its texts.
static_assert(sizeof(XmlElement) <= 72 && sizeof(XmlAttribute) <= 64 && sizeof(XmlLeafNode) <= 64);

namespace {

// One counter for all documents of the process, so two documents never get the same stamp. The
// first one handed out is 1.
std::atomic<std::uint64_t> g_stamps{0};

} // namespace

// A parse error object exists from the start, so get_parseError can add a reference without a null
// check. Each later load puts a new object in its place and never leaves the pointer null.
XmlDocument::XmlDocument() : XmlNodeObject(NODE_DOCUMENT, nullptr, nullptr)
{
    Touch();
    m_parseError.Attach(new XmlParseError({}));
}

XmlDocument::~XmlDocument()
{
    // This has to run in the destructor's body: the nodes live in m_arena and point to names in
    // m_names, and both members are destroyed right after it.
    FreeChildren();
}

XmlRef<XmlDocument> XmlDocument::Create()
{
    return XmlRef<XmlDocument>(new XmlDocument());
}

void XmlDocument::Touch() noexcept
{
    // Relaxed order is enough because the number only has to be unique; no other data is published
    // through it.
    m_stamp = g_stamps.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Places the node and its text in one arena block, the text directly behind the object. A value of
// 5 code units asks for sizeof(T) + 10 bytes, with no room for a terminator. The caller must fill
// the text and then set m_text, because Make only hands back the address.
template <class T, class... Args>
T& XmlDocument::Make(std::size_t units, char16_t*& text, Args&&... args)
{
    // The text starts sizeof(T) bytes into the block, so that offset must be a multiple of the
    // alignment of char16_t.
    static_assert(sizeof(T) % alignof(char16_t) == 0);
    const XmlArena::Block block = m_arena.Allocate(sizeof(T) + units * sizeof(char16_t));
    T* node = new (block.memory) T(*this, std::forward<Args>(args)...);
    node->m_chunk = block.chunk;
    text = reinterpret_cast<char16_t*>(static_cast<char*>(block.memory) + sizeof(T));
    return *node;
}

XmlRef<XmlElement> XmlDocument::NewElement(std::u16string_view name, std::u16string_view namespaceUri)
{
    char16_t* unused = nullptr;
    return XmlRef<XmlElement>(&Make<XmlElement>(0, unused, m_names.Intern(name, namespaceUri)));
}

XmlRef<XmlNode> XmlDocument::NewAttribute(std::u16string_view name, std::u16string_view namespaceUri,
                                          std::u16string_view value)
{
    char16_t* text = nullptr;
    XmlAttribute& attribute = Make<XmlAttribute>(value.size(), text, m_names.Intern(name, namespaceUri));
    // The value is copied behind the node and m_text views that copy, so the caller's text may end
    // after the call.
    std::copy(value.begin(), value.end(), text);
    attribute.m_text = {text, value.size()};
    return XmlRef<XmlNode>(&attribute);
}

XmlRef<XmlNode> XmlDocument::NewLeaf(DOMNodeType type, std::u16string_view name, std::u16string_view value)
{
    char16_t* text = nullptr;
    // Nodes without a name, such as text and comments, carry a null name; a processing
    // instruction's target is interned with an empty namespace URI.
    const XmlName* kept = name.empty() ? nullptr : m_names.Intern(name, {});
    XmlLeafNode& leaf = Make<XmlLeafNode>(value.size(), text, type, kept);
    std::copy(value.begin(), value.end(), text);
    leaf.m_text = {text, value.size()};
    return XmlRef<XmlNode>(&leaf);
}

// The node keeps the address of `name`, so the name must come from this document's table, which
// lives as long as its nodes.
XmlElement& XmlDocument::MakeElement(const XmlName& name)
{
    char16_t* unused = nullptr;
    return Make<XmlElement>(0, unused, &name);
}

XmlNode& XmlDocument::MakeAttribute(const XmlName& name, std::string_view utf8)
{
    char16_t* text = nullptr;
    // The byte count is an upper bound for the UTF-16 length: sequences of one to three bytes
    // become one unit, those of four bytes two. A value of 2 bytes that encodes one character
    // reserves two units and uses one; m_text takes the count the conversion returns.
    XmlAttribute& attribute = Make<XmlAttribute>(utf8.size(), text, &name);
    attribute.m_text = {text, Utf8ToUtf16(utf8, text)};
    return attribute;
}

XmlNode& XmlDocument::MakeLeaf(DOMNodeType type, const XmlName* name, std::string_view utf8)
{
    char16_t* text = nullptr;
    XmlLeafNode& leaf = Make<XmlLeafNode>(utf8.size(), text, type, name);
    leaf.m_text = {text, Utf8ToUtf16(utf8, text)};
    return leaf;
}

XmlNode* XmlDocument::DocumentElement() const noexcept
{
    // Comments and processing instructions may stand beside the root element, so the first child
    // is not necessarily the one wanted.
    for (XmlNode* child : Children())
        if (child->Type() == NODE_ELEMENT)
            return child;
    return nullptr;
}

// `object` must not be null, as it is cleared before anything else happens. The caller's reference
// comes from QueryInterface; the local one goes at return, and takes the document with it when
// `riid` is refused.
HRESULT CreateDOMDocument30(REFIID riid, void** object)
{
    *object = nullptr;
    if (g_failNextCreation.exchange(false))
        return E_OUTOFMEMORY;
    XmlRef<XmlDocument> document = XmlDocument::Create();
    return document->QueryInterface(riid, object);
}

void FailNextDOMDocumentCreation()
{
    // This is a flag and not a count: two calls before the next creation still fail just one.
    g_failNextCreation = true;
}

// --- Loading ------------------------------------------------------------------

bool XmlDocument::Load(const XmlSourceText& source, std::u16string url)
{
    RemoveAllChildren();
    Touch(); // the parser adds nodes without stamping each one
    XmlParseErrorInfo error;
    // The validator sees only a tree that parsed completely. When either step fails, the nodes
    // added so far are removed again.
    bool loaded = XmlParser::Parse(*this, source, error) && Validate(source, error);
    if (!loaded)
        RemoveAllChildren();
    else
        error = XmlParseErrorInfo{};
    error.url = std::move(url);
    // A new object per load leaves an error that a caller still holds from an earlier load
    // unchanged.
    m_parseError.Attach(new XmlParseError(std::move(error)));
    return loaded;
}

bool XmlDocument::FailLoad(XmlParseErrorInfo error)
{
    // The previous tree goes too, although nothing was parsed: after any failed load the document
    // is empty.
    RemoveAllChildren();
    m_parseError.Attach(new XmlParseError(std::move(error)));
    return false;
}

bool XmlDocument::Validate(const XmlSourceText& source, XmlParseErrorInfo& error)
{
    if (!m_validateOnParse || !m_schemas)
        return true;
    IXmlDocumentValidator* found = nullptr;
    if (FAILED(m_schemas->QueryInterface(IID_IXmlDocumentValidator, reinterpret_cast<void**>(&found))) || !found)
        return true; // a collection without the seam validates nothing
    // The false adopts the reference QueryInterface has just added instead of adding another.
    IXmlDocumentValidatorPtr validator(found, false);
    XmlValidationError invalid;
    if (SUCCEEDED(validator->ValidateDocument(*this, invalid)))
        return true;
    error = XmlParseErrorInfo{};
    // A validator that refuses without setting a failure code still gives the parse error one.
    error.code = FAILED(invalid.code) ? invalid.code : XML_E_INVALID;
    error.reason = invalid.reason.empty() ? u"The document is not valid." : invalid.reason;
    error.line = invalid.line;
    error.linepos = invalid.linepos;
    if (invalid.line > 0)
    {
        LONG lineOffset = 0;
        error.srcText = source.LineText(invalid.line, &lineOffset);
        // Columns count from 1 and offsets from 0: a line starting at offset 40 with column 5
        // gives 44. Column 0 is treated as column 1 and gives 40.
        error.filepos = lineOffset + std::max<LONG>(invalid.linepos, 1) - 1;
    }
    return false;
}

HRESULT XmlDocument::loadXML(BSTR xml, VARIANT_BOOL* success)
{
    bool loaded = Load(XmlSourceText(BstrView(xml)), {});
    if (success)
        *success = loaded ? VARIANT_TRUE : VARIANT_FALSE;
    // Malformed or invalid XML is reported as S_FALSE, which passes SUCCEEDED; callers have to
    // look at `success` or at parseError.
    return loaded ? S_OK : S_FALSE;
}

HRESULT XmlDocument::load(VARIANT source, VARIANT_BOOL* success)
{
    // Set first, so that every early return below leaves a defined answer. A source that is not a
    // BSTR also leaves the current tree and parseError as they were.
    if (success)
        *success = VARIANT_FALSE;
    if (source.vt != VT_BSTR)
        return E_INVALIDARG;
    std::u16string path(BstrView(source.bstrVal));

    XmlParseErrorInfo error;
    error.url = path;
    std::string bytes;
    // The order matters: the file system is touched only for a path that is neither empty nor a
    // URL.
    if (path.empty() || IsUrl(path) || !ReadFile(path, bytes))
    {
        error.code = XML_E_FILE_UNREADABLE;
        error.reason = u"The file cannot be read.";
        FailLoad(std::move(error));
        return S_FALSE;
    }
    // On failure the decoder writes its reason straight into `error`; the code and a position at
    // the start of the file are added below.
    std::optional<XmlSourceText> text = XmlSourceText::FromBytes(bytes, error.reason);
    if (!text)
    {
        error.code = XML_E_NOT_WELL_FORMED;
        error.line = 1;
        error.linepos = 1;
        FailLoad(std::move(error));
        return S_FALSE;
    }
    bool loaded = Load(*text, std::move(path));
    if (success)
        *success = loaded ? VARIANT_TRUE : VARIANT_FALSE;
    return loaded ? S_OK : S_FALSE;
}

HRESULT XmlDocument::get_parseError(IXMLDOMParseError** error)
{
    if (!error)
        return E_POINTER;
    *error = m_parseError;
    (*error)->AddRef();
    return S_OK;
}

// --- Properties -----------------------------------------------------------------

HRESULT XmlDocument::get_async(VARIANT_BOOL* isAsync)
{
    return XmlComOut::Bool(m_async, isAsync);
}

HRESULT XmlDocument::put_async(VARIANT_BOOL isAsync)
{
    // Any nonzero value counts as true and reads back as VARIANT_TRUE. Loads do not consult it:
    // load and loadXML have finished when they return.
    m_async = isAsync != VARIANT_FALSE;
    return S_OK;
}

HRESULT XmlDocument::get_validateOnParse(VARIANT_BOOL* validate)
{
    return XmlComOut::Bool(m_validateOnParse, validate);
}

HRESULT XmlDocument::put_validateOnParse(VARIANT_BOOL validate)
{
    // Takes effect at the next load; the present tree is not checked again.
    m_validateOnParse = validate != VARIANT_FALSE;
    return S_OK;
}

HRESULT XmlDocument::get_resolveExternals(VARIANT_BOOL* resolve)
{
    return XmlComOut::Bool(m_resolveExternals, resolve);
}

HRESULT XmlDocument::put_resolveExternals(VARIANT_BOOL resolve)
{
    m_resolveExternals = resolve != VARIANT_FALSE;
    return S_OK;
}

HRESULT XmlDocument::get_schemas(VARIANT* schemas)
{
    if (!schemas)
        return E_POINTER;
    // VariantInit does not free what the variant held, so the caller must pass one that owns
    // nothing.
    VariantInit(schemas);
    if (!m_schemas)
    {
        schemas->vt = VT_NULL;
        return S_OK;
    }
    schemas->vt = VT_UNKNOWN;
    schemas->punkVal = m_schemas;
    // This reference belongs to the caller, whose VariantClear releases it.
    schemas->punkVal->AddRef();
    return S_OK;
}

HRESULT XmlDocument::putref_schemas(VARIANT schemas)
{
    if (schemas.vt == VT_EMPTY || schemas.vt == VT_NULL)
    {
        m_schemas = nullptr;
        return S_OK;
    }
    if (schemas.vt == VT_UNKNOWN)
    {
        // Any object is accepted here. Whether it can validate is asked in Validate, at load time.
        m_schemas = schemas.punkVal;
        return S_OK;
    }
    if (schemas.vt == VT_DISPATCH)
    {
        m_schemas = static_cast<IUnknown*>(schemas.pdispVal);
        return S_OK;
    }
    return E_INVALIDARG;
}

HRESULT XmlDocument::setProperty(BSTR name, VARIANT value)
{
    if (BstrView(name) != kSelectionNamespaces)
        return E_INVALIDARG;
    std::u16string text;
    HRESULT hr = XmlNodeMembers::ToText(value, text);
    if (FAILED(hr))
        return hr;
    // Checked before the member is assigned, so refused text leaves the previous declarations in
    // force.
    if (!IsSelectionNamespaces(text))
        return E_FAIL;
    m_selectionNamespaces = std::move(text);
    return S_OK;
}

HRESULT XmlDocument::getProperty(BSTR name, VARIANT* value)
{
    if (!value)
        return E_POINTER;
    VariantInit(value);
    if (BstrView(name) != kSelectionNamespaces)
        return E_INVALIDARG;
    HRESULT hr = XmlComOut::Text(m_selectionNamespaces, &value->bstrVal);
    // The type is set only once the BSTR exists; after a failed allocation the variant stays
    // VT_EMPTY and can be cleared without harm.
    if (SUCCEEDED(hr))
        value->vt = VT_BSTR;
    return hr;
}

HRESULT XmlDocument::get_namespaces(IXMLDOMSchemaCollection** namespaces)
{
    if (!namespaces)
        return E_POINTER;
    return XmlComOut::Object<IXMLDOMSchemaCollection>(new XmlNamespaceList(*this), namespaces);
}

// --- Tree members -----------------------------------------------------------------

HRESULT XmlDocument::get_documentElement(IXMLDOMElement** element)
{
    return XmlComOut::Node<IXMLDOMElement>(DocumentElement(), element);
}

HRESULT XmlDocument::putref_documentElement(IXMLDOMElement* element)
{
    XmlNode* replacement = XmlNode::FromInterface(element);
    if (!replacement || replacement->Type() != NODE_ELEMENT)
        return E_INVALIDARG;
    XmlNode* current = DocumentElement();
    if (replacement == current)
        return S_OK;
    XmlRef<XmlNode> old(current);
    // Inserting before the old root and then removing it keeps the place among comments and
    // processing instructions. Without an old root the new one is appended.
    InsertChild(*replacement, current);
    if (old)
        RemoveChild(*old);
    return S_OK;
}

HRESULT XmlDocument::createElement(BSTR tagName, IXMLDOMElement** element)
{
    if (!element)
        return E_POINTER;
    *element = nullptr;
    std::u16string_view name = BstrView(tagName);
    // An element may not use the prefix xmlns, which is reserved for declarations. Other prefixes
    // are accepted but not resolved: the new element has an empty namespace URI.
    if (!XmlNames::IsQName(name) || XmlNames::Prefix(name) == u"xmlns")
        return E_FAIL;
    XmlRef<XmlElement> created = NewElement(name, {});
    return XmlComOut::Node<IXMLDOMElement>(created.get(), element);
}

HRESULT XmlDocument::createAttribute(BSTR name, IXMLDOMAttribute** attribute)
{
    if (!attribute)
        return E_POINTER;
    *attribute = nullptr;
    // Unlike createElement, this lets "xmlns:p" through, since namespace declarations are ordinary
    // attributes here.
    if (!XmlNames::IsQName(BstrView(name)))
        return E_FAIL;
    XmlRef<XmlNode> created = NewAttribute(BstrView(name), {}, {});
    return XmlComOut::Node<IXMLDOMAttribute>(created.get(), attribute);
}

HRESULT XmlDocument::createNode(VARIANT type, BSTR name, BSTR namespaceURI, IXMLDOMNode** node)
{
    if (!node)
        return E_POINTER;
    *node = nullptr;
    // Accepts 16-bit and 32-bit integers; any other variant type becomes NODE_INVALID and is
    // refused like every kind except an element.
    LONG kind = type.vt == VT_I2 ? type.iVal : type.vt == VT_I4 ? type.lVal : NODE_INVALID;
    if (kind != NODE_ELEMENT)
        return E_INVALIDARG;
    std::u16string_view qname = BstrView(name);
    if (!XmlNames::IsQName(qname) || XmlNames::Prefix(qname) == u"xmlns")
        return E_FAIL;
    XmlRef<XmlElement> created = NewElement(qname, BstrView(namespaceURI));
    return XmlComOut::Node(created.get(), node);
}
