// XmlParser: expat's callbacks building the DOM tree, prefix resolution and
// the safety settings of the parse.
#include "platform/xml/XmlParser.h"

#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlElement.h"
#include "platform/xml/XmlNames.h"
#include "platform/xml/XmlSourceText.h"

#include "platform/com/Utf.h"

// The library is built with DTD support; its entity-expansion limits are declared only then.
#ifndef XML_DTD
#define XML_DTD 1
#endif
#include <expat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <unordered_set>

namespace {

// Drives expat over one source text and builds DOM nodes from its events. Run configures expat and
// feeds it the text; the static handlers recover the parser from the user data and forward to its
// On... methods. Character data gathers in m_text until another event flushes it, and new nodes go
// under the last entry of m_open. Names pass through Seen and are then resolved against
// m_bindings, with m_bindingStamp telling whether a cached result still holds. Fail keeps the
// first error in m_error, which silences the node-building handlers and makes Run return false.
std::u16string Quoted(std::string_view utf8)
{
    return u"'" + Utf8ToUtf16(utf8) + u"'";
}

/// Expat's message as one sentence.
std::u16string ExpatReason(XML_Error code)
{
    // XML_ErrorString gives null for a code it has no text for, hence the fallback. "no element
    // found" ends up as "No element found."
    std::u16string reason = Utf8ToUtf16(XML_ErrorString(code) ? XML_ErrorString(code) : "parse error");
    if (!reason.empty() && reason[0] >= u'a' && reason[0] <= u'z')
        reason[0] = static_cast<char16_t>(reason[0] - u'a' + u'A');
    return reason + u".";
}

// Serves errors that expat raised itself; those found by a handler already carry their own code in
// m_error.
HRESULT ExpatCode(XML_Error code)
{
    if (code == XML_ERROR_UNDEFINED_ENTITY)
        return XML_E_UNDEFINED_ENTITY;
    // A reference in text has been recorded by OnExternalEntityReference by now. One in an
    // attribute value is refused by expat without calling that handler, so its code is set here.
    if (code == XML_ERROR_EXTERNAL_ENTITY_HANDLING || code == XML_ERROR_ATTRIBUTE_EXTERNAL_ENTITY_REF)
        return XML_E_EXTERNAL_ENTITY_REFUSED;
    return XML_E_NOT_WELL_FORMED;
}

// XML defines these five without a declaration, so a document need not have an entry for them in
// m_entities and UndefinedReference must skip them.
bool IsPredefinedEntity(std::string_view name)
{
    return name == "lt" || name == "gt" || name == "amp" || name == "apos" || name == "quot";
}

} // namespace

// Expat calls these with the parser as user data.
// After a handler stopped the parse, expat may still deliver a few events (the end
// of an empty element, for one); they are ignored.
struct XmlParserHandlers
{
    // The cast is valid because Run registers the XmlParser pointer itself as user data.
    static XmlParser& Of(void* data) { return *static_cast<XmlParser*>(data); }

    static bool Stopped(void* data) { return Of(data).m_error.has_value(); }

    static void StartElement(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        if (!Stopped(data))
            Of(data).OnStartElement(name, attributes);
    }
    static void EndElement(void* data, const XML_Char*)
    {
        if (!Stopped(data))
            Of(data).OnEndElement();
    }
    // The text is not null-terminated, and expat may deliver one run of text in several calls, so
    // the pieces are joined in m_text.
    static void CharacterData(void* data, const XML_Char* text, int length)
    {
        if (!Stopped(data))
            Of(data).m_text.append(text, static_cast<std::size_t>(length));
    }
    static void ProcessingInstruction(void* data, const XML_Char* target, const XML_Char* value)
    {
        if (!Stopped(data))
            Of(data).OnProcessingInstruction(target, value);
    }
    static void Comment(void* data, const XML_Char* text)
    {
        if (!Stopped(data))
            Of(data).OnComment(text);
    }
    // Text before the section becomes its own node here, which leaves m_text holding nothing but
    // the section's content when OnEndCdata runs.
    static void StartCdata(void* data)
    {
        if (!Stopped(data))
            Of(data).FlushText();
    }
    static void EndCdata(void* data)
    {
        if (!Stopped(data))
            Of(data).OnEndCdata();
    }
    static void XmlDeclaration(void* data, const XML_Char* version, const XML_Char*, int standalone)
    {
        if (!Stopped(data))
            Of(data).OnXmlDeclaration(version, standalone);
    }
    static void StartDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        Of(data).OnDoctype(true);
    }
    static void EndDoctype(void* data) { Of(data).OnDoctype(false); }
    static void SkippedEntity(void* data, const XML_Char* name, int isParameterEntity)
    {
        if (!Stopped(data))
            Of(data).OnSkippedEntity(name, isParameterEntity);
    }
    // Expat passes its parser handle here instead of the user data. The error status ends the
    // parse, and Run then reports what Fail recorded rather than expat's general code.
    static int ExternalEntityReference(XML_Parser expat, const XML_Char*, const XML_Char*, const XML_Char* systemId,
                                       const XML_Char*)
    {
        Of(XML_GetUserData(expat)).OnExternalEntityReference(systemId);
        return XML_STATUS_ERROR;
    }
    // The OK status lets the parse continue; the flag makes OnStartElement look for undefined
    // entities in attribute values from then on.
    static int NotStandalone(void* data)
    {
        Of(data).m_notStandalone = true;
        return XML_STATUS_OK;
    }
    static void EntityDeclaration(void* data, const XML_Char* name, int isParameterEntity, const XML_Char* value,
                                  int length, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
    {
        Of(data).OnEntityDeclaration(name, isParameterEntity, value, length);
    }
};

// The document is the bottom entry of m_open, so m_open.back() is valid before the root element
// opens and after it closes.
XmlParser::XmlParser(XmlDocument& document, const XmlSourceText& source)
    : m_document(document), m_source(source), m_open{&document}
{}

bool XmlParser::Parse(XmlDocument& document, const XmlSourceText& source, XmlParseErrorInfo& error)
{
    XmlParser parser(document, source);
    return parser.Run(error);
}

// True needs both expat's acceptance of the whole text and an empty m_error. When expat alone
// objected, its error is turned into a record through Fail, which must happen while m_expat still
// exists because the position is read from it.
bool XmlParser::Run(XmlParseErrorInfo& error)
{
    // The text is UTF-8 whatever its declaration says (loadXML text arrives as UTF-16,
    // files are decoded beforehand).
    m_expat = XML_ParserCreate("UTF-8");
    if (!m_expat)
    {
        error.code = E_OUTOFMEMORY;
        error.reason = u"Out of memory.";
        return false;
    }
    // Declared right after the null check so that the early returns below also release the parser.
    struct Free
    {
        XML_Parser expat;
        const XmlSourceText& source;
        ~Free()
        {
            source.Parsed(); // what it wrote into expat's buffer goes with it
            XML_ParserFree(expat);
        }
    } freeAtEnd{m_expat, m_source};

    XML_SetUserData(m_expat, this);
    // These must be set before the first byte is parsed. The amplification ratio is tested only
    // from the threshold of 1,048,576 bytes on: a 1,000-byte text expanding to 500,000 bytes
    // passes despite its ratio of 500.
    if (!XML_SetParamEntityParsing(m_expat, XML_PARAM_ENTITY_PARSING_NEVER) ||
        !XML_SetBillionLaughsAttackProtectionMaximumAmplification(m_expat, kMaxAmplification) ||
        !XML_SetBillionLaughsAttackProtectionActivationThreshold(m_expat, kAmplificationThreshold))
    {
        error.code = E_FAIL;
        error.reason = u"The parser refused its safety settings.";
        return false;
    }
    XML_SetElementHandler(m_expat, &XmlParserHandlers::StartElement, &XmlParserHandlers::EndElement);
    XML_SetCharacterDataHandler(m_expat, &XmlParserHandlers::CharacterData);
    XML_SetProcessingInstructionHandler(m_expat, &XmlParserHandlers::ProcessingInstruction);
    XML_SetCommentHandler(m_expat, &XmlParserHandlers::Comment);
    XML_SetCdataSectionHandler(m_expat, &XmlParserHandlers::StartCdata, &XmlParserHandlers::EndCdata);
    XML_SetXmlDeclHandler(m_expat, &XmlParserHandlers::XmlDeclaration);
    XML_SetDoctypeDeclHandler(m_expat, &XmlParserHandlers::StartDoctype, &XmlParserHandlers::EndDoctype);
    XML_SetSkippedEntityHandler(m_expat, &XmlParserHandlers::SkippedEntity);
    XML_SetExternalEntityRefHandler(m_expat, &XmlParserHandlers::ExternalEntityReference);
    XML_SetNotStandaloneHandler(m_expat, &XmlParserHandlers::NotStandalone);
    XML_SetEntityDeclHandler(m_expat, &XmlParserHandlers::EntityDeclaration);

    // One buffer, so that expat counts lines only when asked (an error, an element's
    // position). A loadXML text is written into expat's own buffer; expat takes at
    // most INT_MAX bytes per call.
    constexpr std::size_t kChunk = INT_MAX / 2;
    bool parsed = true;
    std::string converted;
    const std::string* kept = m_source.KeptUtf8();
    if (!kept)
    {
        const std::size_t size = m_source.Utf8Size();
        // An empty text takes the other branch, as does one too long for a single expat call.
        if (size != 0 && size <= kChunk)
        {
            void* buffer = XML_GetBuffer(m_expat, static_cast<int>(size));
            if (!buffer)
            {
                error.code = E_OUTOFMEMORY;
                error.reason = u"Out of memory.";
                return false;
            }
            m_source.WriteUtf8(static_cast<char*>(buffer));
            parsed = XML_ParseBuffer(m_expat, static_cast<int>(size), XML_TRUE) == XML_STATUS_OK;
        }
        else
        {
            converted.resize(size);
            m_source.WriteUtf8(converted.data());
            kept = &converted;
        }
    }
    if (kept)
    {
        std::size_t done = 0;
        // The body runs once even for an empty text, because expat needs a final call to report
        // the missing root element. A text of 2,500,000,000 bytes goes in as two pieces of
        // 1,073,741,823 and a last one of 352,516,354.
        do
        {
            std::size_t length = std::min(kChunk, kept->size() - done);
            bool last = done + length == kept->size();
            parsed = XML_Parse(m_expat, kept->data() + done, static_cast<int>(length), last) == XML_STATUS_OK;
            done += length;
        } while (parsed && done < kept->size());
    }

    if (parsed && !m_error)
        return true;
    // A recorded error takes precedence: after XML_StopParser expat itself would report no more
    // than that the parse was aborted.
    if (!m_error)
    {
        XML_Error code = XML_GetErrorCode(m_expat);
        Fail(ExpatCode(code), ExpatReason(code));
    }
    error = *m_error;
    return false;
}

// Returning from here does not leave the calling handler, so callers return right after it. Called
// from Run after expat's own error, it serves just to fill the record.
void XmlParser::Fail(HRESULT code, std::u16string reason)
{
    if (m_error)
        return;
    XML_Index byte = XML_GetCurrentByteIndex(m_expat);
    // Expat gives -1 when it has no position; the start of the text is used then.
    XmlSourceText::Position where = m_source.Locate(byte < 0 ? 0 : static_cast<std::size_t>(byte));
    XmlParseErrorInfo error;
    error.code = code;
    error.reason = std::move(reason);
    error.line = where.line;
    error.linepos = where.linepos;
    error.filepos = where.filepos;
    error.srcText = m_source.LineText(where.line);
    m_error = std::move(error);
    XML_StopParser(m_expat, XML_FALSE);
}

void XmlParser::Append(XmlNode& node)
{
    m_open.back()->AppendNew(node);
}

// Handlers call this before adding a sibling node or closing an element, which keeps text in
// document order. In "<a> <b/> x </a>" the first blank is dropped, while " x " becomes a text node
// with its blanks.
void XmlParser::FlushText()
{
    if (m_text.empty())
        return;
    // Blanks are ASCII, so blank-only text is told from its UTF-8 form.
    if (!std::all_of(m_text.begin(), m_text.end(), [](char c) { return XmlNames::IsBlank(static_cast<char16_t>(c)); }))
        Append(m_document.MakeLeaf(NODE_TEXT, nullptr, m_text));
    m_text.clear();
}

// The search runs from the newest binding back, so an inner declaration hides an outer one. In <a
// xmlns="u"><b xmlns=""/></a> the empty prefix resolves at b to the empty URI, because b's own
// binding is met before "u".
std::optional<std::u16string_view> XmlParser::Resolve(std::u16string_view prefix) const
{
    if (prefix == u"xml")
        return XmlNames::kXmlNamespace;
    for (auto it = m_bindings.rbegin(); it != m_bindings.rend(); ++it)
        if (it->first == prefix)
            return it->second;
    if (prefix.empty())
        return std::u16string_view();
    return std::nullopt;
}

// Looks the name up by linear probing and adds it when absent. Names that are not qualified are
// stored too, with a null qname that callers must check before resolving.
XmlParser::SeenName& XmlParser::Seen(const char* utf8)
{
    // The bytes hashed eight at a time (the last word zero-padded).
    const std::size_t length = std::strlen(utf8);
    std::uint64_t hash = 0x9E3779B97F4A7C15u ^ length;
    for (std::size_t at = 0; at < length; at += 8)
    {
        std::uint64_t word = 0;
        std::memcpy(&word, utf8 + at, std::min<std::size_t>(8, length - at));
        hash = (hash ^ word) * 0xBF58476D1CE4E5B9u;
        hash ^= hash >> 29;
    }
    const std::string_view text(utf8, length);
    // With no slots yet this wraps around, but the mask is not used until the table has been
    // created and it is computed again.
    std::size_t mask = m_seenSlots.size() - 1;
    // The probe ends because at least half of the slots stay empty.
    if (!m_seenSlots.empty())
        for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask)
        {
            SeenName* seen = m_seenSlots[slot];
            if (!seen)
                break;
            if (seen->hash == hash && seen->utf8 == text)
                return *seen;
        }

    // Allocated separately so that its address survives growth of m_seen; m_seenSlots and
    // m_pending hold plain pointers to it.
    auto seen = std::make_unique<SeenName>();
    seen->utf8 = text;
    seen->hash = hash;
    // UTF-16 needs no more units than UTF-8 needs bytes, so this size is enough; the second resize
    // trims it. A two-byte "é" becomes one unit.
    m_scratch.resize(length);
    m_scratch.resize(Utf8ToUtf16(text, m_scratch.data()));
    XmlQName& qname = m_document.Names().QName(m_scratch);
    seen->qname = qname.qualified ? &qname : nullptr;
    // Keeps the table at most half full. The first name creates 64 slots, which serve 32 names;
    // the 33rd gives 66 > 64 and doubles them to 128. The new name is not in m_seen yet, so the
    // loop places just the older ones, using their stored hashes.
    if (2 * (m_seen.size() + 1) > m_seenSlots.size())
    {
        m_seenSlots.assign(std::max<std::size_t>(64, 2 * m_seenSlots.size()), nullptr);
        mask = m_seenSlots.size() - 1;
        for (const auto& known : m_seen)
        {
            std::size_t slot = known->hash & mask;
            while (m_seenSlots[slot])
                slot = (slot + 1) & mask;
            m_seenSlots[slot] = known.get();
        }
    }
    // Searched afresh, since growing changes both the mask and the occupied slots.
    std::size_t slot = hash & mask;
    while (m_seenSlots[slot])
        slot = (slot + 1) & mask;
    m_seenSlots[slot] = seen.get();
    m_seen.push_back(std::move(seen));
    return *m_seen.back();
}

// Requires a non-null qname. Entries start with stamp 0 and m_bindingStamp with 1, so a new entry
// is resolved at first use. A stamp is not reused when a scope closes, so a result from inside it
// cannot be taken for a current one.
const XmlName* XmlParser::ElementName(SeenName& name)
{
    if (name.elementStamp == m_bindingStamp)
        return name.asElement;
    const std::optional<std::u16string_view> uri = Resolve(name.qname->Prefix());
    if (!uri)
        return nullptr;
    name.asElement = m_document.Names().Intern(*name.qname, *uri);
    name.elementStamp = m_bindingStamp;
    return name.asElement;
}

// Cached apart from the element result because the same spelling can differ: under xmlns="u", "a"
// is in "u" as an element and in no namespace as an attribute.
const XmlName* XmlParser::AttributeName(SeenName& name)
{
    if (name.attributeStamp == m_bindingStamp)
        return name.asAttribute;
    // The default namespace never applies to attributes; declarations carry no URI.
    const std::u16string_view prefix = name.qname->Prefix();
    std::optional<std::u16string_view> uri = std::u16string_view();
    // "xmlns" has no entry in m_bindings, so resolving it would report each "xmlns:p" as an
    // undeclared prefix.
    if (!prefix.empty() && prefix != u"xmlns")
        uri = Resolve(prefix);
    if (!uri)
        return nullptr;
    name.asAttribute = m_document.Names().Intern(*name.qname, *uri);
    name.attributeStamp = m_bindingStamp;
    return name.asAttribute;
}

// For "&a;" with a declared as "&b;" and b undeclared the result is "b". The pending views point
// into m_entities, which must not change during the walk.
std::optional<std::string> XmlParser::UndefinedReference(std::string_view text) const
{
    // Every entity reached is looked into once, however long the chain of
    // references, without recursion.
    std::vector<std::string_view> pending{text};
    std::unordered_set<std::string> seen;
    while (!pending.empty())
    {
        const std::string_view current = pending.back();
        pending.pop_back();
        for (std::size_t at = current.find('&'); at != std::string_view::npos; at = current.find('&', at + 1))
        {
            // Character references such as "&#65;" name no entity.
            if (at + 1 < current.size() && current[at + 1] == '#')
                continue;
            std::size_t end = current.find(';', at);
            if (end == std::string_view::npos)
                break;
            std::string name(current.substr(at + 1, end - at - 1));
            // The failed insert also ends cycles: with a referring to b and b to a, each value is
            // scanned once.
            if (IsPredefinedEntity(name) || !seen.insert(name).second)
                continue;
            auto entity = m_entities.find(name);
            if (entity == m_entities.end())
                return name;
            // An entity stored without a value is declared, but has no text to look into.
            if (entity->second)
                pending.push_back(*entity->second);
        }
    }
    return std::nullopt;
}

// Declarations are bound in a first pass over the attributes and names resolved afterwards,
// because <p:a p:x="1" xmlns:p="u"> uses its prefix before declaring it. Nodes are made once each
// name has resolved, so a name error leaves no partial element in the tree.
void XmlParser::OnStartElement(const char* name, const char** attributes)
{
    FlushText();
    // m_open also counts the document: with 1024 elements open its size is 1025, and the next
    // element is refused.
    if (m_open.size() > kMaxDepth)
    {
        Fail(XML_E_NOT_WELL_FORMED, u"Elements are nested more deeply than the parser allows.");
        return;
    }

    // In a document that names an external subset expat silently drops undefined
    // entities from attribute values; refuse them as it does in text.
    if (m_notStandalone)
    {
        int offset = 0;
        int size = 0;
        // The raw tag is needed here, since the attribute values expat hands over are already
        // expanded and no longer show a dropped reference.
        const char* context = XML_GetInputContext(m_expat, &offset, &size);
        int count = XML_GetCurrentByteCount(m_expat);
        if (context && count > 0 && offset + count <= size)
            if (auto undefined = UndefinedReference(std::string_view(context + offset, count)))
            {
                Fail(XML_E_UNDEFINED_ENTITY, u"The entity " + Quoted(*undefined) + u" is not defined.");
                return;
            }
    }

    // Taken before this element's declarations are added, so that OnEndElement can cut m_bindings
    // back to exactly this size.
    m_bindingMarks.push_back(m_bindings.size());
    m_pending.clear();
    for (const char** attribute = attributes; *attribute; attribute += 2)
    {
        SeenName& seen = Seen(attribute[0]);
        if (!seen.qname)
        {
            Fail(XML_E_NOT_WELL_FORMED, u"The name " + Quoted(attribute[0]) + u" is not a qualified name.");
            return;
        }
        if (seen.qname->declaration)
        {
            std::u16string_view prefix = XmlNames::DeclaredPrefix(seen.qname->Text());
            const std::u16string value = Utf8ToUtf16(attribute[1]);
            // Refuses any declaration of "xmlns", "xml" bound to another URI, and an empty URI for
            // a prefix. xmlns:p="" fails, whereas xmlns="" is accepted and removes the default
            // namespace.
            if (prefix == u"xmlns" || (prefix == u"xml" && value != XmlNames::kXmlNamespace) ||
                (!prefix.empty() && value.empty()))
            {
                Fail(XML_E_NOT_WELL_FORMED,
                     u"The declaration " + Quoted(attribute[0]) + u" binds its prefix in a way XML forbids.");
                return;
            }
            // m_bindings stores views, so the URI must be kept by the document; the local value
            // ends with this pass.
            m_bindings.emplace_back(prefix, m_document.Names().KeepUri(value));
            ++m_bindingStamp;
        }
        // The value pointer is expat's and holds for this callback only, which is why m_pending is
        // consumed before returning.
        m_pending.push_back({&seen, attribute[1]});
    }

    SeenName& elementSeen = Seen(name);
    // The qname test must come first, as Prefix() is read through it. An element written "xmlns:a"
    // is refused as well.
    if (!elementSeen.qname || elementSeen.qname->Prefix() == u"xmlns")
    {
        Fail(XML_E_NOT_WELL_FORMED, u"The name " + Quoted(name) + u" is not a qualified element name.");
        return;
    }
    const XmlName* elementName = ElementName(elementSeen);
    if (!elementName)
    {
        Fail(XML_E_UNDECLARED_PREFIX,
             u"The prefix '" + std::u16string(elementSeen.qname->Prefix()) + u"' is not declared.");
        return;
    }
    for (PendingAttribute& attribute : m_pending)
    {
        attribute.name = AttributeName(*attribute.seen);
        if (!attribute.name)
        {
            Fail(XML_E_UNDECLARED_PREFIX,
                 u"The prefix '" + std::u16string(attribute.seen->qname->Prefix()) + u"' is not declared.");
            return;
        }
    }

    XmlElement& element = m_document.MakeElement(*elementName);
    XML_Index byte = XML_GetCurrentByteIndex(m_expat);
    XmlSourceText::Position where = m_source.Locate(byte < 0 ? 0 : static_cast<std::size_t>(byte));
    element.SetSourcePosition(where.line, where.linepos);
    // Attributes, namespace declarations among them, are added in the order expat reported them.
    for (const PendingAttribute& attribute : m_pending)
        element.AppendNewAttribute(m_document.MakeAttribute(*attribute.name, attribute.value));
    Append(element);
    // Pushed after Append, which still had to find the parent at the back of m_open.
    m_open.push_back(&element);
}

// Text is flushed before the pop so that it lands in the closing element and not in its parent.
void XmlParser::OnEndElement()
{
    FlushText();
    m_open.pop_back();
    // The stamp moves only if this element declared something; otherwise cached names remain valid
    // for the following siblings.
    if (m_bindings.size() != m_bindingMarks.back())
    {
        m_bindings.resize(m_bindingMarks.back());
        ++m_bindingStamp;
    }
    m_bindingMarks.pop_back();
}

// There is no test for empty text, so an empty section also yields a node.
void XmlParser::OnEndCdata()
{
    // The section's text is kept exactly, blanks included.
    Append(m_document.MakeLeaf(NODE_CDATA_SECTION, nullptr, m_text));
    m_text.clear();
}

// Dropped inside a DOCTYPE, as comments are. The target is interned with an empty URI, without
// prefix resolution.
void XmlParser::OnProcessingInstruction(const char* target, const char* data)
{
    if (m_inDoctype)
        return;
    FlushText();
    Append(m_document.MakeLeaf(NODE_PROCESSING_INSTRUCTION, m_document.Names().Intern(Utf8ToUtf16(target), {}), data));
}

void XmlParser::OnComment(const char* data)
{
    if (m_inDoctype)
        return;
    FlushText();
    Append(m_document.MakeLeaf(NODE_COMMENT, nullptr, data));
}

// A standalone of -1 means the attribute was absent, 0 "no" and 1 "yes". <?xml version="1.0"
// encoding="UTF-8" standalone="yes"?> is stored as version="1.0" standalone="yes".
void XmlParser::OnXmlDeclaration(const char* version, int standalone)
{
    if (!version)
        return;
    // The encoding is left out: the document is UTF-16 text from now on.
    std::u16string value = u"version=\"" + Utf8ToUtf16(version) + u"\"";
    if (standalone != -1)
        value += standalone ? u" standalone=\"yes\"" : u" standalone=\"no\"";
    m_open.back()->InsertChild(*m_document.NewLeaf(NODE_PROCESSING_INSTRUCTION, u"xml", value), nullptr);
}

void XmlParser::OnDoctype(bool inside)
{
    m_inDoctype = inside;
}

// Expat reports an undefined entity this way when declarations may have been skipped; otherwise it
// raises its own error, which ExpatCode maps to the same code.
void XmlParser::OnSkippedEntity(const char* name, int isParameterEntity)
{
    // A skipped parameter entity only hides declarations; a general one would lose text.
    if (!isParameterEntity)
        Fail(XML_E_UNDEFINED_ENTITY, u"The entity " + Quoted(name) + u" is not defined.");
}

void XmlParser::OnExternalEntityReference(const char* systemId)
{
    Fail(XML_E_EXTERNAL_ENTITY_REFUSED, u"The external entity " + Quoted(systemId ? systemId : "") + u" is not read.");
}

// Parameter entities are left out because "&name;" cannot refer to them. The value is not
// null-terminated, so the length is needed; a null value is stored as nullopt, which still marks
// the name as declared for UndefinedReference.
void XmlParser::OnEntityDeclaration(const char* name, int isParameterEntity, const char* value, int length)
{
    if (isParameterEntity)
        return;
    m_entities[name] =
        value ? std::optional<std::string>(std::string(value, static_cast<std::size_t>(length))) : std::nullopt;
}
