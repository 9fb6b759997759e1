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
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class XmlDocument;
class XmlNode;
class XmlSourceText;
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
    void Append(XmlNode& node);
    /// The URI `prefix` is bound to here ("" is the default namespace, which may be
    /// unbound: then ""); null for an undeclared prefix.
    const std::u16string* Resolve(std::u16string_view prefix) const;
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
    std::vector<std::pair<std::u16string, std::u16string>> m_bindings; // prefix, URI; innermost last
    std::vector<std::size_t> m_bindingMarks; // size of m_bindings when each open element started
    std::unordered_map<std::string, std::optional<std::string>> m_entities; // general entities: internal value
    std::optional<XmlParseErrorInfo> m_error;                               // set by a handler that stopped the parse
};
