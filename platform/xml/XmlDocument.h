// XmlDocument: the DOM document (class DOMDocument30): the root of a tree,
// the factory of its nodes, its loader and its properties.
//
// It owns the memory of the nodes it makes (XmlArena) and the names they
// carry (XmlNameTable); a node moved here from another document takes this
// document's names. Each change to any child or attribute list of its nodes
// gives it a new structure stamp, by which live node lists know when what
// they remember of a list is out of date.
//
// A load parses into this document's tree (XmlParser), then hands the tree
// to the validator seam of `schemas` (XmlValidator.h) when validateOnParse
// is set. A failed load leaves the document empty and tells why in a new
// parseError. Created by CoCreateInstance(CLSID_DOMDocument30) through the
// built-in class table, or by Create() inside the stand-in.
//
//   XmlRef<XmlDocument> document = XmlDocument::Create();
//   XmlRef<XmlElement> root = document->NewElement(u"FDT", u"x-schema:DTMParameterSchema.xml");
//   document->InsertChild(*root, nullptr);
#pragma once

#include "platform/xml/XmlArena.h"
#include "platform/xml/XmlNameTable.h"
#include "platform/xml/XmlNodeObject.h"
#include "platform/xml/XmlParseError.h"

#include <cstdint>
#include <string>
#include <string_view>

class XmlElement;
class XmlSourceText;

class XmlDocument final : public XmlNodeObject<IXMLDOMDocument2>
{
public:
    /// An empty document with the default properties.
    static XmlRef<XmlDocument> Create();

    // --- Node factory: new, detached nodes owned by this document -----------

    /// `name` is a qualified name (the callers check it).
    XmlRef<XmlElement> NewElement(std::u16string_view name, std::u16string_view namespaceUri);
    XmlRef<XmlNode> NewAttribute(std::u16string_view name, std::u16string_view namespaceUri, std::u16string_view value);
    /// Text, CDATA, comment or PI (`name` is the PI's target, else empty).
    XmlRef<XmlNode> NewLeaf(DOMNodeType type, std::u16string_view name, std::u16string_view value);

    // --- The parser's makers: unreferenced, unlinked nodes with kept names ---

    XmlElement& MakeElement(const XmlName& name);
    /// The value is `utf8` converted.
    XmlNode& MakeAttribute(const XmlName& name, std::string_view utf8);
    XmlNode& MakeLeaf(DOMNodeType type, const XmlName* name, std::string_view utf8);

    /// The names of this document's nodes.
    XmlNameTable& Names() noexcept { return m_names; }

    /// The stamp of the current structure; a change to any list of children or
    /// attributes in this document gives a new one, never used before in the process.
    std::uint64_t StructureStamp() const noexcept { return m_stamp; }
    void Touch() noexcept;

    /// The element child; null when there is none.
    XmlNode* DocumentElement() const noexcept;

    // --- IXMLDOMDocument2 ---------------------------------------------------

    HRESULT get_async(VARIANT_BOOL* isAsync) override;
    HRESULT put_async(VARIANT_BOOL isAsync) override;
    HRESULT get_validateOnParse(VARIANT_BOOL* validate) override;
    HRESULT put_validateOnParse(VARIANT_BOOL validate) override;
    HRESULT get_resolveExternals(VARIANT_BOOL* resolve) override;
    HRESULT put_resolveExternals(VARIANT_BOOL resolve) override;
    HRESULT get_schemas(VARIANT* schemas) override;
    HRESULT putref_schemas(VARIANT schemas) override;
    HRESULT loadXML(BSTR xml, VARIANT_BOOL* success) override;
    HRESULT load(VARIANT source, VARIANT_BOOL* success) override;
    HRESULT get_parseError(IXMLDOMParseError** error) override;
    HRESULT setProperty(BSTR name, VARIANT value) override;
    HRESULT getProperty(BSTR name, VARIANT* value) override;
    HRESULT get_namespaces(IXMLDOMSchemaCollection** namespaces) override;
    HRESULT get_documentElement(IXMLDOMElement** element) override;
    HRESULT putref_documentElement(IXMLDOMElement* element) override;
    HRESULT createElement(BSTR tagName, IXMLDOMElement** element) override;
    HRESULT createAttribute(BSTR name, IXMLDOMAttribute** attribute) override;
    HRESULT createNode(VARIANT type, BSTR name, BSTR namespaceURI, IXMLDOMNode** node) override;

private:
    friend class XmlNode;

    XmlDocument();
    ~XmlDocument();

    /// A node of kind T with room for `units` code units of text behind it; the text
    /// pointer receives where they go.
    template <class T, class... Args>
    T& Make(std::size_t units, char16_t*& text, Args&&... args);

    bool AlsoAnswers(REFIID riid) const noexcept override { return riid == IID_IXMLDOMDocument; }

    /// Replaces the tree by the one parsed from `source`, validated when asked; records the outcome.
    bool Load(const XmlSourceText& source, std::u16string url);
    /// Ends a load that failed before parsing (`error` says why).
    bool FailLoad(XmlParseErrorInfo error);
    /// Runs the validator seam of `schemas` when validation applies; false when it refuses.
    bool Validate(const XmlSourceText& source, XmlParseErrorInfo& error);

    XmlArena m_arena;
    XmlNameTable m_names; // kept until the document ends
    std::uint64_t m_stamp = 0;
    bool m_async = true; // stored only
    bool m_validateOnParse = true;
    bool m_resolveExternals = true; // stored only: nothing external is ever read
    IUnknownPtr m_schemas;
    std::u16string m_selectionNamespaces;
    IXMLDOMParseErrorPtr m_parseError;
};

/// The built-in class's creator for CLSID_DOMDocument30 (an empty document).
HRESULT CreateDOMDocument30(REFIID riid, void** object);
