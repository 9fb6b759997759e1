// XdrSchema: reading an XDR file into declarations, and the copies of its
// tree handed out by the cache.
#include "platform/xml/XdrSchema.h"

#include "platform/xml/XmlComOut.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlNames.h"

#include "platform/com/Bstr.h"
#include "platform/com/Utf.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

// Turns an XDR schema file into lookup tables of element and attribute declarations. Load parses
// the file into a document and lets an XdrSchemaReader fill a new XdrSchema from its tree; the
// schema then keeps the document so that CopyRoot can hand out clones. The reader goes over the
// root's children first to register names and global attribute types, then reads the element
// types, which may refer to either. Its bool methods return false at the first bad value after
// Fail has stored the message, so callers must stop at once and pass the false on.
std::u16string Quoted(std::u16string_view text)
{
    return u"'" + std::u16string(text) + u"'";
}

std::u16string Number(LONG value)
{
    return Utf8ToUtf16(std::to_string(value));
}

/// The path before its last / or \; empty when it has neither.
std::u16string DirectoryOf(std::u16string_view path)
{
    std::size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, slash));
}

// Tests the namespace as well as the local name, so elements of other namespaces inside a schema
// are passed over rather than taken for declarations.
bool IsXdr(const XmlNode& node, std::u16string_view local)
{
    return node.Type() == NODE_ELEMENT && node.NamespaceUri() == XdrSchema::kXdrNamespace && node.LocalName() == local;
}

// Null means that the attribute is absent, which callers tell apart from one with an empty value.
// The node still belongs to `element`.
const XmlNode* FindAttribute(const XmlNode& element, std::u16string_view uri, std::u16string_view local)
{
    for (const XmlNode* attribute : element.Attributes())
        if (!attribute->IsNamespaceDeclaration() && attribute->NamespaceUri() == uri && attribute->LocalName() == local)
            return attribute;
    return nullptr;
}

/// An unprefixed attribute of an XDR element (name, content, type, ...).
const XmlNode* Plain(const XmlNode& element, std::u16string_view local)
{
    // An attribute without a prefix is in no namespace, even when its element has a default one,
    // hence the empty URI.
    return FindAttribute(element, u"", local);
}

const XmlNode* Datatyped(const XmlNode& element, std::u16string_view local)
{
    return FindAttribute(element, XdrSchema::kDatatypeNamespace, local);
}

} // namespace

// Reads one schema tree into a new XdrSchema; the first bad value ends it with an error.
class XdrSchemaReader
{
public:
    // Keeps a reference to the schema, which must outlive the reader.
    XdrSchemaReader(XdrSchema& schema, std::u16string_view path) : m_schema(schema), m_path(path) {}

    // When this returns false the schema may be partly filled, so it must be thrown away, as Load
    // does.
    bool Read(const XmlNode& root);
    // Holds a message only after Read has returned false.
    const std::u16string& Error() const noexcept { return m_error; }

private:
    bool Fail(const XmlNode& at, std::u16string what);

    bool ReadAttributeType(const XmlNode& node, XdrAttributeType& type);
    void ReadDatatype(const XmlNode& node, XdrDatatype& datatype) const;
    bool ReadElementType(const XmlNode& node, XdrElementType& type);
    // `owner` must already hold its local AttributeTypes, because `use` may end up pointing at one
    // of them.
    bool ReadAttributeUse(const XmlNode& node, const XdrElementType& owner, XdrAttributeUse& use);
    bool ReadParticle(const XmlNode& node, XdrParticle& particle);
    bool ReadParticles(const XmlNode& node, std::vector<XdrParticle>& particles);
    bool ReadOccurrence(const XmlNode& node, XdrParticle& particle);
    bool ReadOrder(const XmlNode& node, XdrOrder& order);
    bool ReadYesNo(const XmlNode& node, std::u16string_view attribute, std::optional<bool>& value);
    bool CheckDefault(const XmlNode& node, const XdrDatatype& datatype, std::u16string_view value);
    /// The declaration `type` names: `name.uri` is the bound namespace, or empty when unprefixed.
    bool ReadReference(const XmlNode& node, XdrName& name, std::u16string& prefix);

    XdrSchema& m_schema;
    std::u16string m_path;
    std::u16string m_error;
};

// Returns false so that callers can write `return Fail(...)`. It adds the file, the line of `at`
// and the final period, so `what` is passed without one.
bool XdrSchemaReader::Fail(const XmlNode& at, std::u16string what)
{
    m_error = u"The schema file " + Quoted(m_path) + u", line " + Number(at.SourceLine()) + u": " + what + u".";
    return false;
}

bool XdrSchemaReader::Read(const XmlNode& root)
{
    if (!IsXdr(root, u"Schema"))
    {
        m_error = u"The schema file " + Quoted(m_path) + u" is no XDR schema: its root is not 'Schema' in " +
                  Quoted(XdrSchema::kXdrNamespace) + u".";
        return false;
    }
    // Global AttributeTypes and the names of all ElementTypes first, so that
    // declarations may be used before they stand.
    std::vector<std::pair<const XmlNode*, XdrElementType*>> elementTypes;
    for (const XmlNode* child : root.Children())
    {
        if (IsXdr(*child, u"AttributeType"))
        {
            XdrAttributeType type;
            if (!ReadAttributeType(*child, type))
                return false;
            // The name is copied first because `type` is moved from in the emplace, and the
            // message for a duplicate still needs it.
            std::u16string name = type.name;
            if (!m_schema.m_attributeTypes.emplace(name, std::move(type)).second)
                return Fail(*child, u"AttributeType " + Quoted(name) + u" is declared twice");
        }
        else if (IsXdr(*child, u"ElementType"))
        {
            const XmlNode* name = Plain(*child, u"name");
            if (!name || !XmlNames::IsNCName(name->Value()))
                return Fail(*child, u"an ElementType needs a name");
            // Registers an entry with nothing but its name for now. That is enough for
            // FindElementType to succeed while the second pass reads element types that refer to
            // each other, or to themselves.
            auto [entry, added] = m_schema.m_elementTypes.try_emplace(std::u16string(name->Value()));
            if (!added)
                return Fail(*child, u"ElementType " + Quoted(name->Value()) + u" is declared twice");
            entry->second.name = name->Value();
            // The address is kept until the second pass, so the container must not move its
            // entries when more are added.
            elementTypes.emplace_back(child, &entry->second);
        }
    }
    // By now the names and global attribute types are all known, so a failed lookup means a
    // missing declaration and not merely a later one.
    for (auto& [node, type] : elementTypes)
        if (!ReadElementType(*node, *type))
            return false;
    return true;
}

void XdrSchemaReader::ReadDatatype(const XmlNode& node, XdrDatatype& datatype) const
{
    // Attributes on the declaration itself win over those of a `datatype` child, and among several
    // such children the first that has the attribute wins. Type and values are looked for
    // separately, so they may come from different places.
    const XmlNode* type = Datatyped(node, u"type");
    const XmlNode* values = Datatyped(node, u"values");
    for (const XmlNode* child : node.Children())
        if (IsXdr(*child, u"datatype"))
        {
            if (!type)
                type = Datatyped(*child, u"type");
            if (!values)
                values = Datatyped(*child, u"values");
        }
    // Values without a type have no effect, and `datatype` then stays as the caller passed it.
    if (type)
        datatype = XdrDatatype::FromName(type->Value(), values ? std::u16string_view(values->Value()) : u"");
}

bool XdrSchemaReader::ReadYesNo(const XmlNode& node, std::u16string_view attribute, std::optional<bool>& value)
{
    const XmlNode* found = Plain(node, attribute);
    // An absent attribute leaves `value` unset, which is not the same as "no": ReadAttributeType
    // turns it into false, while ReadAttributeUse keeps it unset.
    if (!found)
        return true;
    if (found->Value() != u"yes" && found->Value() != u"no")
        return Fail(node, std::u16string(attribute) + u" " + Quoted(found->Value()) + u" is neither yes nor no");
    value = found->Value() == u"yes";
    return true;
}

// Names the offending default and its type in the error; ReadAttributeType and ReadAttributeUse
// both rely on it before they store a default.
bool XdrSchemaReader::CheckDefault(const XmlNode& node, const XdrDatatype& datatype, std::u16string_view value)
{
    if (datatype.Accepts(value))
        return true;
    return Fail(node, u"the default " + Quoted(value) + u" does not fit the type " + Quoted(datatype.Name()));
}

bool XdrSchemaReader::ReadAttributeType(const XmlNode& node, XdrAttributeType& type)
{
    const XmlNode* name = Plain(node, u"name");
    if (!name || !XmlNames::IsNCName(name->Value()))
        return Fail(node, u"an AttributeType needs a name");
    type.name = name->Value();
    // The datatype has to be read before the default, which is checked against it below.
    ReadDatatype(node, type.datatype);
    std::optional<bool> required;
    if (!ReadYesNo(node, u"required", required))
        return false;
    type.required = required.value_or(false);
    if (const XmlNode* fallback = Plain(node, u"default"))
    {
        if (!CheckDefault(node, type.datatype, fallback->Value()))
            return false;
        type.defaultValue = fallback->Value();
    }
    return true;
}

// Splits the `type` attribute and resolves its prefix. With t bound to urn:x, "t:Item" gives the
// local name Item, the prefix t and the URI urn:x. Without a prefix the URI stays empty and the
// caller decides what that means: ReadParticle puts in the schema's own namespace,
// ReadAttributeUse looks for an attribute without a namespace.
bool XdrSchemaReader::ReadReference(const XmlNode& node, XdrName& name, std::u16string& prefix)
{
    const XmlNode* type = Plain(node, u"type");
    if (!type)
        return Fail(node, u"'" + std::u16string(node.LocalName()) + u"' needs a type");
    const std::u16string_view written = type->Value();
    if (!XmlNames::IsQName(written))
        return Fail(node, u"the type " + Quoted(written) + u" is no name");
    name.written = written;
    name.local = std::u16string(XmlNames::LocalName(written));
    prefix = std::u16string(XmlNames::Prefix(written));
    name.uri.clear();
    if (prefix.empty())
        return true;
    // The lookup starts at the referring node, so a prefix declared on it or around it counts.
    const std::optional<std::u16string_view> bound = node.LookupNamespace(prefix);
    if (!bound || bound->empty())
        return Fail(node, u"the prefix of the type " + Quoted(written) + u" is not declared");
    name.uri = *bound;
    std::vector<std::u16string>& references = m_schema.m_references;
    // Lists each foreign namespace once, in order of first use. The schema's own namespace stays
    // out, since its declarations are found in this schema.
    if (name.uri != m_schema.m_namespaceUri &&
        std::find(references.begin(), references.end(), name.uri) == references.end())
        references.push_back(name.uri);
    return true;
}

bool XdrSchemaReader::ReadOrder(const XmlNode& node, XdrOrder& order)
{
    const XmlNode* found = Plain(node, u"order");
    // Without the attribute `order` keeps the caller's value, which for a new XdrParticle is Seq.
    if (!found)
        return true;
    const std::u16string_view value = found->Value();
    if (value == u"seq")
        order = XdrOrder::Seq;
    else if (value == u"one")
        order = XdrOrder::One;
    else if (value == u"many")
        order = XdrOrder::Many;
    else
        return Fail(node, u"order " + Quoted(value) + u" is none of seq, one, many");
    return true;
}

// An absent attribute leaves its flag as it was, so a new particle stands exactly once. minOccurs
// "0" with maxOccurs "*" sets both flags and means any number, including none.
bool XdrSchemaReader::ReadOccurrence(const XmlNode& node, XdrParticle& particle)
{
    if (const XmlNode* minimum = Plain(node, u"minOccurs"))
    {
        if (minimum->Value() != u"0" && minimum->Value() != u"1")
            return Fail(node, u"minOccurs " + Quoted(minimum->Value()) + u" is neither 0 nor 1");
        particle.optional = minimum->Value() == u"0";
    }
    if (const XmlNode* maximum = Plain(node, u"maxOccurs"))
    {
        if (maximum->Value() != u"1" && maximum->Value() != u"*")
            return Fail(node, u"maxOccurs " + Quoted(maximum->Value()) + u" is neither 1 nor *");
        particle.repeated = maximum->Value() == u"*";
    }
    return true;
}

bool XdrSchemaReader::ReadParticle(const XmlNode& node, XdrParticle& particle)
{
    if (!ReadOccurrence(node, particle))
        return false;
    if (IsXdr(node, u"group"))
    {
        particle.isGroup = true;
        // A group calls back into ReadParticles for its children, so groups nest to any depth the
        // file has. It needs no `type`, which is why it returns before the reference is read.
        return ReadOrder(node, particle.order) && ReadParticles(node, particle.children);
    }
    std::u16string prefix;
    if (!ReadReference(node, particle.name, prefix))
        return false;
    // An unprefixed element reference means this schema's namespace, and it must be filled in
    // before the test below compares it.
    if (particle.name.uri.empty())
        particle.name.uri = m_schema.m_namespaceUri;
    // Only names of this schema can be checked here; a name from another namespace is accepted as
    // written.
    if (particle.name.uri == m_schema.m_namespaceUri && !m_schema.FindElementType(particle.name.local))
        return Fail(node, u"the ElementType " + Quoted(particle.name.written) + u" is not declared");
    return true;
}

bool XdrSchemaReader::ReadParticles(const XmlNode& node, std::vector<XdrParticle>& particles)
{
    for (const XmlNode* child : node.Children())
    {
        if (!IsXdr(*child, u"element") && !IsXdr(*child, u"group"))
            continue;
        // The particle is built in place. The reference from back() stays valid during the call,
        // because nested particles go into that particle's own `children` and not into this
        // vector.
        particles.emplace_back();
        if (!ReadParticle(*child, particles.back()))
            return false;
    }
    return true;
}

bool XdrSchemaReader::ReadAttributeUse(const XmlNode& node, const XdrElementType& owner, XdrAttributeUse& use)
{
    if (!ReadReference(node, use.name, use.prefix) || !ReadYesNo(node, u"required", use.required))
        return false;
    if (use.name.uri.empty())
    {
        // A local AttributeType hides a global one of the same name. A reference prefixed with the
        // schema's own namespace skips the local ones and goes straight to the global table.
        auto local = owner.localAttributeTypes.find(use.name.local);
        use.declaration =
            local != owner.localAttributeTypes.end() ? &local->second : m_schema.FindAttributeType(use.name.local);
    }
    else if (use.name.uri == m_schema.m_namespaceUri)
    {
        use.declaration = m_schema.FindAttributeType(use.name.local);
    }
    // A foreign attribute may stay without a declaration, and its `declaration` is then left
    // unset; for the others a failed lookup is an error.
    bool foreign = !use.name.uri.empty() && use.name.uri != m_schema.m_namespaceUri;
    if (!foreign && !use.declaration)
        return Fail(node, u"the AttributeType " + Quoted(use.name.written) + u" is not declared");
    if (const XmlNode* fallback = Plain(node, u"default"))
    {
        // Without a declaration there is no datatype to check against, so the default of a foreign
        // attribute is stored as written.
        if (use.declaration && !CheckDefault(node, use.declaration->datatype, fallback->Value()))
            return false;
        use.defaultValue = fallback->Value();
    }
    return true;
}

bool XdrSchemaReader::ReadElementType(const XmlNode& node, XdrElementType& type)
{
    // Comes first because a missing `content` is decided by whether a datatype name was read.
    ReadDatatype(node, type.datatype);
    if (const XmlNode* content = Plain(node, u"content"))
    {
        const std::u16string_view value = content->Value();
        if (value == u"empty")
            type.content = XdrContent::Empty;
        else if (value == u"textOnly")
            type.content = XdrContent::TextOnly;
        else if (value == u"eltOnly")
            type.content = XdrContent::EltOnly;
        else if (value == u"mixed")
            type.content = XdrContent::Mixed;
        else
            return Fail(node, u"ElementType " + Quoted(type.name) + u": content " + Quoted(value) +
                                  u" is none of empty, textOnly, eltOnly, mixed");
    }
    else if (!type.datatype.Name().empty())
    {
        type.content = XdrContent::TextOnly; // a typed element holds its value as text
    }
    if (const XmlNode* model = Plain(node, u"model"))
    {
        if (model->Value() != u"open" && model->Value() != u"closed")
            return Fail(node, u"ElementType " + Quoted(type.name) + u": model " + Quoted(model->Value()) +
                                  u" is neither open nor closed");
        type.closed = model->Value() == u"closed";
    }
    XdrParticle root;
    root.isGroup = true;
    // The order is read even for mixed content, so a bad value is still reported before it is
    // replaced below.
    if (!ReadOrder(node, root.order))
        return false;
    if (type.content == XdrContent::Mixed)
        root.order = XdrOrder::Many; // mixed content takes its elements in any order

    // Local AttributeTypes need a pass of their own before the attributes, so that an `attribute`
    // may stand ahead of the AttributeType it names.
    for (const XmlNode* child : node.Children())
        if (IsXdr(*child, u"AttributeType"))
        {
            XdrAttributeType local;
            if (!ReadAttributeType(*child, local))
                return false;
            std::u16string name = local.name;
            if (!type.localAttributeTypes.emplace(name, std::move(local)).second)
                return Fail(*child, u"AttributeType " + Quoted(name) + u" is declared twice in " + Quoted(type.name));
        }
    for (const XmlNode* child : node.Children())
    {
        if (!IsXdr(*child, u"attribute"))
            continue;
        XdrAttributeUse use;
        if (!ReadAttributeUse(*child, type, use))
            return false;
        // Compares namespace and local name, not the written form: a:x and b:x are the same
        // attribute when both prefixes are bound to one URI.
        bool twice = std::any_of(type.attributes.begin(), type.attributes.end(), [&use](const XdrAttributeUse& other) {
            return other.name.uri == use.name.uri && other.name.local == use.name.local;
        });
        if (twice)
            return Fail(*child,
                        u"the attribute " + Quoted(use.name.written) + u" is listed twice in " + Quoted(type.name));
        type.attributes.push_back(std::move(use));
    }
    if (!ReadParticles(node, root.children))
        return false;
    // Compiled last, once the particle tree is complete. The particles are read whatever the
    // content kind is, so a bad reference is reported for textOnly and empty types too.
    type.model = XdrContentModel(root);
    return true;
}

// --- XdrSchema ------------------------------------------------------------------

XdrSchema::XdrSchema() = default;
XdrSchema::~XdrSchema() = default;

// Returns null and sets `error` when the file cannot be parsed or is no usable schema; on success
// `error` is left alone.
std::shared_ptr<const XdrSchema> XdrSchema::Load(std::u16string namespaceUri, const std::u16string& path,
                                                 std::u16string& error)
{
    XmlRef<XmlDocument> document = XmlDocument::Create();
    // The schema file is only parsed here; its declarations are checked by XdrSchemaReader
    // afterwards.
    document->put_validateOnParse(VARIANT_FALSE);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    HRESULT hr = document->load(_variant_t(path.c_str()), &loaded);
    // Both results are tested because load can report a parse failure with a success code and
    // `loaded` false.
    if (FAILED(hr) || loaded != VARIANT_TRUE)
    {
        IXMLDOMParseErrorPtr parseError;
        LONG code = 0, line = 0, linepos = 0;
        _bstr_t reason;
        if (SUCCEEDED(document->get_parseError(&parseError)))
        {
            parseError->get_errorCode(&code);
            parseError->get_line(&line);
            parseError->get_linepos(&linepos);
            parseError->get_reason(reason.GetAddress());
        }
        if (code == XML_E_FILE_UNREADABLE || line == 0)
            error = u"The schema file " + Quoted(path) + u" cannot be read.";
        else
        {
            std::u16string_view why = reason.view();
            // The reason is put in the middle of a sentence, so its own final period is taken off.
            if (!why.empty() && why.back() == u'.')
                why.remove_suffix(1);
            error = u"The schema file " + Quoted(path) + u" is not well-formed: " + std::u16string(why) + u" (line " +
                    Number(line) + u", position " + Number(linepos) + u").";
        }
        return nullptr;
    }

    std::shared_ptr<XdrSchema> schema(new XdrSchema());
    // Must be set before the reader runs, which compares references with it to tell its own names
    // from foreign ones.
    schema->m_namespaceUri = std::move(namespaceUri);
    schema->m_directory = DirectoryOf(path);
    XdrSchemaReader reader(*schema, path);
    if (!reader.Read(*document->DocumentElement()))
    {
        error = reader.Error();
        return nullptr;
    }
    // The document is handed over only after reading has succeeded; on failure it goes away with
    // the schema.
    schema->m_document = std::move(document);
    return schema;
}

// Null when the name is not declared. The pointer leads into the schema and is valid only as long
// as the schema lives.
const XdrElementType* XdrSchema::FindElementType(std::u16string_view name) const
{
    auto found = m_elementTypes.find(name);
    return found == m_elementTypes.end() ? nullptr : &found->second;
}

// Finds global AttributeTypes only; those local to an ElementType are looked up by
// ReadAttributeUse in the owner.
const XdrAttributeType* XdrSchema::FindAttributeType(std::u16string_view name) const
{
    auto found = m_attributeTypes.find(name);
    return found == m_attributeTypes.end() ? nullptr : &found->second;
}

HRESULT XdrSchema::CopyRoot(IXMLDOMNode** root) const
{
    if (!root)
        return E_POINTER;
    *root = nullptr;
    // Clones the whole document for each call, so a caller that edits its tree changes neither
    // this schema nor the copies given to others. The cast below relies on the clone of a document
    // being a document.
    XmlRef<XmlNode> copy = m_document->Clone(true, *m_document);
    return XmlComOut::Node(static_cast<XmlDocument&>(*copy).DocumentElement(), root);
}
