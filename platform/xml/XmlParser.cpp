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
#include <unordered_set>

namespace {

std::u16string Quoted(std::string_view utf8)
{
    return u"'" + Utf8ToUtf16(utf8) + u"'";
}

/// Expat's message as one sentence.
std::u16string ExpatReason(XML_Error code)
{
    std::u16string reason = Utf8ToUtf16(XML_ErrorString(code) ? XML_ErrorString(code) : "parse error");
    if (!reason.empty() && reason[0] >= u'a' && reason[0] <= u'z')
        reason[0] = static_cast<char16_t>(reason[0] - u'a' + u'A');
    return reason + u".";
}

HRESULT ExpatCode(XML_Error code)
{
    if (code == XML_ERROR_UNDEFINED_ENTITY)
        return XML_E_UNDEFINED_ENTITY;
    if (code == XML_ERROR_EXTERNAL_ENTITY_HANDLING || code == XML_ERROR_ATTRIBUTE_EXTERNAL_ENTITY_REF)
        return XML_E_EXTERNAL_ENTITY_REFUSED;
    return XML_E_NOT_WELL_FORMED;
}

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
    static int ExternalEntityReference(XML_Parser expat, const XML_Char*, const XML_Char*, const XML_Char* systemId,
                                       const XML_Char*)
    {
        Of(XML_GetUserData(expat)).OnExternalEntityReference(systemId);
        return XML_STATUS_ERROR;
    }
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

XmlParser::XmlParser(XmlDocument& document, const XmlSourceText& source)
    : m_document(document), m_source(source), m_open{&document}
{}

bool XmlParser::Parse(XmlDocument& document, const XmlSourceText& source, XmlParseErrorInfo& error)
{
    XmlParser parser(document, source);
    return parser.Run(error);
}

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
    struct Free
    {
        XML_Parser expat;
        ~Free() { XML_ParserFree(expat); }
    } freeAtEnd{m_expat};

    XML_SetUserData(m_expat, this);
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

    const std::string& text = m_source.Utf8();
    constexpr std::size_t kChunk = INT_MAX / 2;
    bool parsed = true;
    std::size_t done = 0;
    do
    {
        std::size_t length = std::min(kChunk, text.size() - done);
        bool last = done + length == text.size();
        parsed = XML_Parse(m_expat, text.data() + done, static_cast<int>(length), last) == XML_STATUS_OK;
        done += length;
    } while (parsed && done < text.size());

    if (parsed && !m_error)
        return true;
    if (!m_error)
    {
        XML_Error code = XML_GetErrorCode(m_expat);
        Fail(ExpatCode(code), ExpatReason(code));
    }
    error = *m_error;
    return false;
}

void XmlParser::Fail(HRESULT code, std::u16string reason)
{
    if (m_error)
        return;
    XML_Index byte = XML_GetCurrentByteIndex(m_expat);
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
    m_open.back()->InsertChild(node, nullptr);
}

void XmlParser::FlushText()
{
    if (m_text.empty())
        return;
    std::u16string text = Utf8ToUtf16(m_text);
    m_text.clear();
    if (!XmlNames::IsBlankText(text))
        Append(*m_document.NewLeaf(NODE_TEXT, {}, std::move(text)));
}

const std::u16string* XmlParser::Resolve(std::u16string_view prefix) const
{
    static const std::u16string xmlNamespace(XmlNames::kXmlNamespace);
    static const std::u16string none;
    if (prefix == u"xml")
        return &xmlNamespace;
    for (auto it = m_bindings.rbegin(); it != m_bindings.rend(); ++it)
        if (it->first == prefix)
            return &it->second;
    return prefix.empty() ? &none : nullptr;
}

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
            if (at + 1 < current.size() && current[at + 1] == '#')
                continue;
            std::size_t end = current.find(';', at);
            if (end == std::string_view::npos)
                break;
            std::string name(current.substr(at + 1, end - at - 1));
            if (IsPredefinedEntity(name) || !seen.insert(name).second)
                continue;
            auto entity = m_entities.find(name);
            if (entity == m_entities.end())
                return name;
            if (entity->second)
                pending.push_back(*entity->second);
        }
    }
    return std::nullopt;
}

void XmlParser::OnStartElement(const char* name, const char** attributes)
{
    FlushText();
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
        const char* context = XML_GetInputContext(m_expat, &offset, &size);
        int count = XML_GetCurrentByteCount(m_expat);
        if (context && count > 0 && offset + count <= size)
            if (auto undefined = UndefinedReference(std::string_view(context + offset, count)))
            {
                Fail(XML_E_UNDEFINED_ENTITY, u"The entity " + Quoted(*undefined) + u" is not defined.");
                return;
            }
    }

    m_bindingMarks.push_back(m_bindings.size());
    std::vector<std::pair<std::u16string, std::u16string>> parsed;
    for (const char** attribute = attributes; *attribute; attribute += 2)
    {
        std::u16string attributeName = Utf8ToUtf16(attribute[0]);
        std::u16string value = Utf8ToUtf16(attribute[1]);
        if (!XmlNames::IsQName(attributeName))
        {
            Fail(XML_E_NOT_WELL_FORMED, u"The name " + Quoted(attribute[0]) + u" is not a qualified name.");
            return;
        }
        if (XmlNames::IsNamespaceDeclaration(attributeName))
        {
            std::u16string prefix(XmlNames::DeclaredPrefix(attributeName));
            if (prefix == u"xmlns" || (prefix == u"xml" && value != XmlNames::kXmlNamespace) ||
                (!prefix.empty() && value.empty()))
            {
                Fail(XML_E_NOT_WELL_FORMED,
                     u"The declaration " + Quoted(attribute[0]) + u" binds its prefix in a way XML forbids.");
                return;
            }
            m_bindings.emplace_back(std::move(prefix), value);
        }
        parsed.emplace_back(std::move(attributeName), std::move(value));
    }

    std::u16string elementName = Utf8ToUtf16(name);
    if (!XmlNames::IsQName(elementName) || XmlNames::Prefix(elementName) == u"xmlns")
    {
        Fail(XML_E_NOT_WELL_FORMED, u"The name " + Quoted(name) + u" is not a qualified element name.");
        return;
    }
    const std::u16string* uri = Resolve(XmlNames::Prefix(elementName));
    if (!uri)
    {
        Fail(XML_E_UNDECLARED_PREFIX,
             u"The prefix '" + std::u16string(XmlNames::Prefix(elementName)) + u"' is not declared.");
        return;
    }
    XmlRef<XmlElement> element = m_document.NewElement(std::move(elementName), *uri);
    XML_Index byte = XML_GetCurrentByteIndex(m_expat);
    XmlSourceText::Position where = m_source.Locate(byte < 0 ? 0 : static_cast<std::size_t>(byte));
    element->SetSourcePosition(where.line, where.linepos);

    for (auto& [attributeName, value] : parsed)
    {
        // The default namespace never applies to attributes; declarations carry no URI.
        std::u16string_view prefix = XmlNames::Prefix(attributeName);
        std::u16string attributeUri;
        if (!prefix.empty() && prefix != u"xmlns")
        {
            const std::u16string* bound = Resolve(prefix);
            if (!bound)
            {
                Fail(XML_E_UNDECLARED_PREFIX, u"The prefix '" + std::u16string(prefix) + u"' is not declared.");
                return;
            }
            attributeUri = *bound;
        }
        element->AppendAttribute(
            *m_document.NewAttribute(std::move(attributeName), std::move(attributeUri), std::move(value)));
    }
    Append(*element);
    m_open.push_back(element.get());
}

void XmlParser::OnEndElement()
{
    FlushText();
    m_open.pop_back();
    m_bindings.resize(m_bindingMarks.back());
    m_bindingMarks.pop_back();
}

void XmlParser::OnEndCdata()
{
    // The section's text is kept exactly, blanks included.
    Append(*m_document.NewLeaf(NODE_CDATA_SECTION, {}, Utf8ToUtf16(m_text)));
    m_text.clear();
}

void XmlParser::OnProcessingInstruction(const char* target, const char* data)
{
    if (m_inDoctype)
        return;
    FlushText();
    Append(*m_document.NewLeaf(NODE_PROCESSING_INSTRUCTION, Utf8ToUtf16(target), Utf8ToUtf16(data)));
}

void XmlParser::OnComment(const char* data)
{
    if (m_inDoctype)
        return;
    FlushText();
    Append(*m_document.NewLeaf(NODE_COMMENT, {}, Utf8ToUtf16(data)));
}

void XmlParser::OnXmlDeclaration(const char* version, int standalone)
{
    if (!version)
        return;
    // The encoding is left out: the document is UTF-16 text from now on.
    std::u16string value = u"version=\"" + Utf8ToUtf16(version) + u"\"";
    if (standalone != -1)
        value += standalone ? u" standalone=\"yes\"" : u" standalone=\"no\"";
    Append(*m_document.NewLeaf(NODE_PROCESSING_INSTRUCTION, u"xml", std::move(value)));
}

void XmlParser::OnDoctype(bool inside)
{
    m_inDoctype = inside;
}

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

void XmlParser::OnEntityDeclaration(const char* name, int isParameterEntity, const char* value, int length)
{
    if (isParameterEntity)
        return;
    m_entities[name] =
        value ? std::optional<std::string>(std::string(value, static_cast<std::size_t>(length))) : std::nullopt;
}
