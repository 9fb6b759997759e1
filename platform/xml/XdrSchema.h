// XdrSchema: one XDR schema file, read once into immutable declarations
// (ElementTypes with their attributes and content models, global
// AttributeTypes) under the namespace it was loaded for.
//
// The subset read: `Schema` in the XDR namespace; `ElementType` with name,
// content, order, model, dt:type/dt:values or a `datatype` child, and
// `element`, `attribute`, local `AttributeType` and `group` children;
// `AttributeType` with name, dt:type, dt:values, required and default.
// Everything else is ignored, but a known attribute with a bad value, or an
// unprefixed reference to a declaration the file lacks, refuses the file. A
// reference "p:Name" goes through the file's own xmlns:p; when p names
// another namespace, it is left for the validator to resolve (see
// ReferencedNamespaces). A schema never changes after Load, so any thread
// may read it; it is shared by the cache and the validations that use it.
//
//   std::u16string error;
//   std::shared_ptr<const XdrSchema> schema =
//       XdrSchema::Load(u"x-schema:Types.xml", u"/schemas/Types.xml", error);
//   if (!schema) ... error ...
//   const XdrElementType* item = schema->FindElementType(u"Item");
#pragma once

#include "platform/xml/XdrContentModel.h"
#include "platform/xml/XdrDatatype.h"
#include "platform/xml/XmlRef.h"

#include "platform/xml/MsXml.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class XmlDocument;

/// A global or local `AttributeType`.
struct XdrAttributeType
{
    std::u16string name;
    XdrDatatype datatype;
    bool required = false;
    std::optional<std::u16string> defaultValue;
};

/// An `attribute` of an ElementType.
struct XdrAttributeUse
{
    /// The attribute as documents carry it: `uri` is empty for an unprefixed reference.
    XdrName name;
    /// The prefix of a prefixed reference (for the declaration a default may need).
    std::u16string prefix;
    /// The declaration when this schema holds it; null when another schema does.
    const XdrAttributeType* declaration = nullptr;
    /// `required` and `default` of the `attribute` element, overriding the type's own.
    std::optional<bool> required;
    std::optional<std::u16string> defaultValue;
};

enum class XdrContent
{
    Empty,
    TextOnly,
    EltOnly,
    Mixed
};

struct XdrElementType
{
    std::u16string name;
    XdrContent content = XdrContent::Mixed;
    /// model="closed": undeclared attributes and unnamed children are invalid.
    bool closed = false;
    /// The type of the text of a textOnly element.
    XdrDatatype datatype;
    /// In the order the ElementType lists them (defaults are added in that order).
    std::vector<XdrAttributeUse> attributes;
    /// Its `element` and `group` particles under its order ("many" for mixed content).
    XdrContentModel model;
    /// The local AttributeTypes the uses point to (map nodes never move).
    std::map<std::u16string, XdrAttributeType, std::less<>> localAttributeTypes;
};

class XdrSchema
{
public:
    /// The XDR namespace of schema elements and the namespace of dt:type and dt:values.
    static constexpr std::u16string_view kXdrNamespace = u"urn:schemas-microsoft-com:xml-data";
    static constexpr std::u16string_view kDatatypeNamespace = u"urn:schemas-microsoft-com:datatypes";

    /// Reads the XDR file at `path` as the schema of `namespaceUri`. Null, with `error`
    /// (one English sentence naming the file) when it cannot be read, is not well-formed,
    /// is no XDR schema, or holds a bad value.
    static std::shared_ptr<const XdrSchema> Load(std::u16string namespaceUri, const std::u16string& path,
                                                 std::u16string& error);

    XdrSchema(const XdrSchema&) = delete;
    XdrSchema& operator=(const XdrSchema&) = delete;
    ~XdrSchema();

    const std::u16string& NamespaceUri() const noexcept { return m_namespaceUri; }
    /// The directory of its file (the path before its last / or \; empty without one).
    const std::u16string& Directory() const noexcept { return m_directory; }
    /// Null when the schema declares no ElementType of that name.
    const XdrElementType* FindElementType(std::u16string_view name) const;
    /// The global AttributeType of that name; null when there is none.
    const XdrAttributeType* FindAttributeType(std::u16string_view name) const;
    /// The other namespaces its prefixed references name, in order of first use.
    const std::vector<std::u16string>& ReferencedNamespaces() const noexcept { return m_references; }

    /// A copy of its root element, in a new document of its own (one reference in `*root`).
    [[nodiscard]] HRESULT CopyRoot(IXMLDOMNode** root) const;

private:
    friend class XdrSchemaReader; // fills a new schema, in XdrSchema.cpp

    XdrSchema();

    std::u16string m_namespaceUri;
    std::u16string m_directory;
    std::map<std::u16string, XdrElementType, std::less<>> m_elementTypes;
    std::map<std::u16string, XdrAttributeType, std::less<>> m_attributeTypes;
    std::vector<std::u16string> m_references;
    XmlRef<XmlDocument> m_document; // the file's tree, never handed out (CopyRoot copies it)
};
