// XmlParser: builds a document's tree from source text with expat.
//
// Expat runs without namespace processing, so "xmlns" attributes keep their
// place among the attributes; the parser resolves prefixes itself (an
// undeclared prefix is an error at its element). What is kept: elements,
// attributes, non-blank text exactly as written (blank-only text is dropped),
// CDATA sections, comments, processing instructions and the XML declaration
// (a PI "xml" holding version and standalone). A DOCTYPE and everything in it
// is dropped.
//
// Nothing is ever fetched: parameter entities are off, the external DTD
// subset is never read, a reference to an external entity fails the parse,
// and internal entity expansion is bounded by expat's amplification limits.
// An entity reference that no declaration defines fails the parse, in text
// and in attribute values alike.
//
//   XmlParseErrorInfo error;
//   if (!XmlParser::Parse(*document, XmlSourceText(u"<a/>"), error)) ...
#pragma once

#include "platform/xml/XmlParseError.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class XmlDocument;
class XmlNode;
class XmlSourceText;
struct XmlQName;
struct XmlName;
struct XML_ParserStruct;

class XmlParser
{
public:
    /// The deepest nesting of elements a document may have (deeper ones are refused,
    /// so that no recursive walk over a parsed tree can exhaust the stack).
    static constexpr std::size_t kMaxDepth = 1024;
    /// Expat's limits on internal entity expansion: the output may not exceed this
    /// many times the input once this many bytes have been produced.
    static constexpr float kMaxAmplification = 100.0f;
    static constexpr unsigned long long kAmplificationThreshold = 1024 * 1024;

    /// Appends the nodes parsed from `source` to the empty `document`. False, with
    /// `error` filled (code, reason, line, linepos, filepos, srcText), when the text
    /// is no well-formed document; the document may then hold part of the tree.
    static bool Parse(XmlDocument& document, const XmlSourceText& source, XmlParseErrorInfo& error);

private:
    friend struct XmlParserHandlers; // expat's callbacks, in XmlParser.cpp

    XmlParser(XmlDocument& document, const XmlSourceText& source);

    bool Run(XmlParseErrorInfo& error);
    /// Stops the parse with this error at the current event (the first error wins).
    void Fail(HRESULT code, std::u16string reason);
    /// Turns pending character data into a text node (blank-only text is dropped).
    void FlushText();
    /// Appends a node just made by the document's makers to the open element.
    void Append(XmlNode& node);
    /// The URI `prefix` is bound to here ("" is the default namespace, which may be
    /// unbound: then ""); nothing for an undeclared prefix.
    std::optional<std::u16string_view> Resolve(std::u16string_view prefix) const;
    // A UTF-8 name met in this parse: its kept form (null when it is no qualified
    // name) and what it resolved to as an element and as an attribute name under
    // the bindings of a stamp. Names repeat, so most are found here by their bytes.
    struct SeenName
    {
        std::string utf8;
        std::uint64_t hash = 0;
        XmlQName* qname = nullptr;
        const XmlName* asElement = nullptr;
        std::uint64_t elementStamp = 0;
        const XmlName* asAttribute = nullptr;
        std::uint64_t attributeStamp = 0;
    };
    /// The name `utf8` as met before, or met now.
    SeenName& Seen(const char* utf8);
    /// The name of an element written `name`; null when its prefix is not declared.
    const XmlName* ElementName(SeenName& name);
    /// The name of an attribute written `name`; null when its prefix is not declared.
    const XmlName* AttributeName(SeenName& name);
    /// An entity that `text` (raw markup) refers to, directly or through the values of
    /// declared entities at any depth, without a declaration.
    std::optional<std::string> UndefinedReference(std::string_view text) const;

    void OnStartElement(const char* name, const char** attributes);
    void OnEndElement();
    void OnEndCdata();
    void OnProcessingInstruction(const char* target, const char* data);
    void OnComment(const char* data);
    void OnXmlDeclaration(const char* version, int standalone);
    void OnSkippedEntity(const char* name, int isParameterEntity);
    void OnExternalEntityReference(const char* systemId);
    void OnEntityDeclaration(const char* name, int isParameterEntity, const char* value, int length);
    void OnDoctype(bool inside);

    XmlDocument& m_document;
    const XmlSourceText& m_source;
    XML_ParserStruct* m_expat = nullptr;
    std::vector<XmlNode*> m_open; // the document, then the open elements (the tree holds them)
    std::string m_text;           // character data not yet made a node, UTF-8
    bool m_inDoctype = false;
    bool m_notStandalone = false; // an external subset or a parameter entity was skipped
    // Prefix and URI, innermost last; views of the document's kept names and URIs.
    std::vector<std::pair<std::u16string_view, std::u16string_view>> m_bindings;
    std::vector<std::size_t> m_bindingMarks; // size of m_bindings when each open element started
    std::uint64_t m_bindingStamp = 1;        // changes with m_bindings
    // One element's attributes between reading and making them (kept to save allocations).
    struct PendingAttribute
    {
        SeenName* seen;
        const char* value; // UTF-8, expat's
        const XmlName* name = nullptr;
    };
    std::vector<PendingAttribute> m_pending;
    std::vector<std::unique_ptr<SeenName>> m_seen; // owned, never moved
    std::vector<SeenName*> m_seenSlots;            // open addressing over m_seen, a power of two
    std::u16string m_scratch;                      // a name being converted
    std::unordered_map<std::string, std::optional<std::string>> m_entities; // general entities: internal value
    std::optional<XmlParseErrorInfo> m_error;                               // set by a handler that stopped the parse
};
