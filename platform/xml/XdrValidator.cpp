// XdrValidator: the walk over a document, the rules per element, and the
// lookup of schemas by namespace (given ones first, then referenced files).
#include "platform/xml/XdrValidator.h"

#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlNode.h"

#include "platform/com/Utf.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

// Checks a parsed document in one walk and settles its idrefs afterwards. For each element the
// schema is looked up by namespace, then the attributes are checked and defaults added, then the
// children are matched against the content model. Schemas come into reach step by step: the first
// use of one records the directory for the namespaces it refers to, and a later lookup may load a
// file from there. The first failure ends the validation; it travels back as false, while its
// details go through m_error, which must be set before any check runs. Ids and pending references
// pile up in members across elements.
constexpr std::u16string_view kSchemaScheme = u"x-schema:";

bool IsSchemaNamespace(std::u16string_view uri)
{
    // substr clamps to the length of the URI, so a shorter or empty one simply compares unequal.
    // The bare scheme passes here; its empty file name is refused later by IsPlainFileName.
    return uri.substr(0, kSchemaScheme.size()) == kSchemaScheme;
}

/// A file name that stays in its directory: no separator and no "..".
bool IsPlainFileName(std::u16string_view name)
{
    // "Types.xml" passes; "sub/Types.xml" and the empty name do not. Two dots are refused
    // anywhere, so "a..b.xml" fails too.
    return !name.empty() && name.find_first_of(u"/\\") == std::u16string_view::npos &&
           name.find(u"..") == std::u16string_view::npos;
}

std::u16string Quoted(std::u16string_view text)
{
    return u"'" + std::u16string(text) + u"'";
}

std::u16string ElementLabel(const XmlNode& element)
{
    return u"element " + Quoted(element.Name());
}

} // namespace

// Copying the shared pointers makes the validator a co-owner, so the raw pointers that Find
// returns stay valid for its whole life.
XdrValidator::XdrValidator(const Schemas& schemas) : m_schemas(schemas.begin(), schemas.end()) {}

// --- Schemas ------------------------------------------------------------------------

const XdrSchema* XdrValidator::Find(std::u16string_view uri, std::u16string* why)
{
    const XdrSchema* schema = nullptr;
    auto found = m_schemas.find(uri);
    // No entry means the namespace was not given and no load was tried yet. An entry holding null
    // means there is no schema to be had, and the file is not read again.
    if (found == m_schemas.end())
        schema = LoadReferenced(uri, why);
    else if (found->second)
        schema = found->second.get();
    else if (why)
    {
        // A null schema passed to the constructor has no recorded failure, so its reason is left
        // empty.
        const auto failure = m_failures.find(uri);
        *why = failure == m_failures.end() ? std::u16string() : failure->second;
    }
    // The insert succeeds on the first use of a schema, so its references are noted once. They
    // must be noted before the caller goes on, as the next lookup may depend on them.
    if (schema && m_used.insert(schema).second)
        for (const std::u16string& referenced : schema->ReferencedNamespaces())
            m_referencedFrom.emplace(referenced, schema->Directory()); // the first referrer's directory
    return schema;
}

const XdrSchema* XdrValidator::LoadReferenced(std::u16string_view uri, std::u16string* why)
{
    // The result depends on the order of use: a namespace can be loaded only after Find has
    // returned a schema that refers to it.
    auto from = m_referencedFrom.find(uri);
    if (from == m_referencedFrom.end() || !IsSchemaNamespace(uri))
    {
        // Not memorised: a schema used later may still refer to it.
        if (why)
            *why = u"The cache holds none, and no schema used so far refers to it.";
        return nullptr;
    }
    std::u16string name(uri.substr(kSchemaScheme.size()));
    std::shared_ptr<const XdrSchema> loaded;
    std::u16string failure;
    if (!IsPlainFileName(name))
    {
        failure = u"The cache holds none, and the name " + Quoted(name) +
                  u" is refused: only a plain file name in the referring schema's directory is read.";
    }
    else
    {
        // With the directory "/schemas" and the URI "x-schema:Types.xml" the path is
        // "/schemas/Types.xml". A referrer without a directory leaves the bare name.
        std::u16string path = from->second.empty() ? name : from->second + u"/" + name;
        loaded = XdrSchema::Load(std::u16string(uri), path, failure);
    }
    // Stored even when null: that entry makes Find answer later lookups from m_failures instead of
    // coming back here.
    m_schemas.emplace(uri, loaded);
    if (!loaded)
    {
        if (why)
            *why = failure;
        // The move must come after the copy into why, or the caller would get an emptied string.
        m_failures.emplace(uri, std::move(failure));
    }
    return loaded.get();
}

// --- The walk ---------------------------------------------------------------------

HRESULT XdrValidator::Validate(XmlDocument& document, XmlValidationError& error)
{
    m_error = &error;
    // Reversed so that the first child lies at the back and is popped first: children A, B are
    // stacked as B, A. The explicit stack also keeps deep nesting off the call stack.
    std::vector<XmlNode*> pending(document.Children().rbegin(), document.Children().rend());
    while (!pending.empty())
    {
        XmlNode* node = pending.back();
        pending.pop_back();
        if (node->Type() != NODE_ELEMENT)
            continue;
        if (!CheckElement(*node))
            return error.code;
        // Pushed on top of the remaining siblings, so a whole subtree is finished before the next
        // sibling, which gives document order.
        pending.insert(pending.end(), node->Children().rbegin(), node->Children().rend());
    }
    // Idrefs wait until here because one may name an id that stands later in the document.
    return CheckReferences() ? S_OK : error.code;
}

// Returns false so that a check can fail with a single return statement. The position is that of
// the element passed in, even when an attribute is at fault.
bool XdrValidator::Fail(const XmlNode& element, std::u16string reason)
{
    m_error->code = XML_E_INVALID;
    m_error->reason = std::move(reason);
    m_error->line = element.SourceLine();
    m_error->linepos = element.SourceColumn();
    return false;
}

bool XdrValidator::CheckElement(XmlNode& element)
{
    std::u16string why;
    // A schema given for an ordinary URI is still used; this flag decides only whether a missing
    // schema is an error.
    const bool checkable = IsSchemaNamespace(element.NamespaceUri());
    const XdrSchema* schema = Find(element.NamespaceUri(), checkable ? &why : nullptr);
    if (!schema && checkable)
        return Fail(element, u"Element " + Quoted(element.Name()) + u" is in the namespace " +
                                 Quoted(element.NamespaceUri()) + u", whose schema is not found. " + why);
    // Runs before the exit for elements without a schema, so an attribute in an x-schema namespace
    // needs its schema even on an element that is not checked itself.
    for (const XmlNode* attribute : element.Attributes())
    {
        const std::u16string_view uri = attribute->NamespaceUri();
        if (attribute->IsNamespaceDeclaration() || !IsSchemaNamespace(uri) || Find(uri, &why))
            continue;
        return Fail(element, u"Attribute " + Quoted(attribute->Name()) + u" of " + ElementLabel(element) +
                                 u" is in the namespace " + Quoted(uri) + u", whose schema is not found. " + why);
    }
    if (!schema)
        return true; // a namespace without schema is not checked
    const XdrElementType* type = schema->FindElementType(element.LocalName());
    if (!type)
        return Fail(element, u"Element " + Quoted(element.Name()) + u" is not declared in the schema of " +
                                 Quoted(element.NamespaceUri()) + u".");
    return CheckAttributes(element, *type) && CheckContent(element, *type);
}

// --- Attributes -----------------------------------------------------------------------

bool XdrValidator::CheckAttributes(XmlNode& element, const XdrElementType& type)
{
    // Defaults are added behind the attributes given, which are checked alone.
    std::vector<const XmlNode*> given(element.Attributes().begin(), element.Attributes().end());
    // Runs parallel to given: an entry turns true when a declared use matches that attribute, and
    // the closed-model check at the end reads it.
    std::vector<bool> declared(given.size(), false);
    for (const XdrAttributeUse& use : type.attributes)
    {
        const XdrAttributeType* declaration = use.declaration;
        if (!declaration)
        {
            std::u16string why;
            // This lookup may load the other schema's file, even if no element or attribute of the
            // document is in that namespace.
            const XdrSchema* other = Find(use.name.uri, &why);
            if (!other)
                return Fail(element, u"The attribute type " + Quoted(use.name.written) + u" of " +
                                         ElementLabel(element) + u" cannot be resolved, as the schema of " +
                                         Quoted(use.name.uri) + u" is not found. " + why);
            declaration = other->FindAttributeType(use.name.local);
            if (!declaration)
                return Fail(element, u"The attribute type " + Quoted(use.name.written) + u" of " +
                                         ElementLabel(element) + u" is not declared in the schema of " +
                                         Quoted(use.name.uri) + u".");
        }
        std::size_t index = 0;
        // Namespace declarations are stepped over, so an xmlns attribute can't stand in for a
        // declared one. Ending at given.size() means the attribute is absent.
        while (index < given.size() && (given[index]->IsNamespaceDeclaration() || !use.name.Matches(*given[index])))
            ++index;
        if (index < given.size())
        {
            declared[index] = true;
            const XmlNode& attribute = *given[index];
            if (!CheckValue(element, attribute.Name(), declaration->datatype, attribute.Value()))
                return false;
            continue;
        }
        // A value on the use wins even when it is false: false on the use over true on the type
        // makes the attribute optional. Tested before defaults, so a default doesn't excuse a
        // missing required attribute.
        if (use.required.value_or(declaration->required))
            return Fail(element, u"Element " + Quoted(element.Name()) + u" lacks the required attribute " +
                                     Quoted(use.name.written) + u".");
        // Presence counts, not length: an empty default string is still a default and hides the
        // type's own.
        const std::optional<std::u16string>& fallback = use.defaultValue ? use.defaultValue : declaration->defaultValue;
        if (fallback)
        {
            AddDefault(element, use, *fallback);
            // AddDefault may append a namespace declaration too, but the value comes last, so
            // back() is the new attribute. Defaults take the same check as given values, so a
            // default of an id type is registered and can collide.
            if (!CheckValue(element, element.Attributes().back()->Name(), declaration->datatype, *fallback))
                return false;
        }
    }
    // An open model lets undeclared attributes pass.
    if (!type.closed)
        return true;
    for (std::size_t index = 0; index < given.size(); ++index)
    {
        const XmlNode& attribute = *given[index];
        if (declared[index] || attribute.IsNamespaceDeclaration() || attribute.Prefix() == u"xml")
            continue;
        return Fail(element, u"Attribute " + Quoted(attribute.Name()) + u" is not declared for " +
                                 ElementLabel(element) + u", whose model is closed.");
    }
    return true;
}

void XdrValidator::AddDefault(XmlNode& element, const XdrAttributeUse& use, const std::u16string& value)
{
    XmlDocument& document = element.Document();
    if (use.name.uri.empty())
    {
        element.AppendAttribute(*document.NewAttribute(use.name.local, u"", value));
        return;
    }
    // An unprefixed attribute is in no namespace, so a default namespace binding can't serve here;
    // a real prefix is needed.
    std::u16string prefix = element.LookupPrefix(use.name.uri);
    if (prefix.empty())
    {
        // The schema's own prefix, unless the scope binds it otherwise: then the
        // first free one made from it, so no other name changes its meaning.
        prefix = use.prefix;
        // If the schema's prefix is t and both t and t1 are bound in scope, the loop ends with t2.
        for (int suffix = 1; element.LookupNamespace(prefix); ++suffix)
            prefix = use.prefix + Utf8ToUtf16(std::to_string(suffix));
        element.AppendAttribute(*document.NewAttribute(u"xmlns:" + prefix, u"", use.name.uri));
    }
    element.AppendAttribute(*document.NewAttribute(prefix + u":" + use.name.local, use.name.uri, value));
}

bool XdrValidator::CheckValue(const XmlNode& element, std::u16string_view attribute, const XdrDatatype& datatype,
                              std::u16string_view value)
{
    std::u16string what = attribute.empty() ? u"The text of " + ElementLabel(element)
                                            : u"Attribute " + Quoted(attribute) + u" of " + ElementLabel(element);
    // Comes first, so a value of the wrong type never reaches the id bookkeeping, and front()
    // below relies on an accepted id holding a word.
    if (!datatype.Accepts(value))
        return Fail(element, what + u" has the value " + Quoted(value) + u", which does not fit the type " +
                                 Quoted(datatype.Name()) + u".");
    XdrDatatype::Kind kind = datatype.GetKind();
    if (kind == XdrDatatype::Kind::Id)
    {
        std::u16string id = XdrDatatype::Words(value).front();
        // One map serves the whole document, so emplace fails when an id was seen before on any
        // element, whether in an attribute or in text.
        if (!m_ids.emplace(id, &element).second)
            return Fail(element, what + u" repeats the id " + Quoted(id) + u".");
    }
    else if (kind == XdrDatatype::Kind::Idref || kind == XdrDatatype::Kind::Idrefs)
    {
        // An idrefs value "a b" becomes two pending references, each reported on its own if it
        // names nothing.
        for (std::u16string& id : XdrDatatype::Words(value))
            m_references.push_back({&element, std::u16string(attribute), std::move(id)});
    }
    return true;
}

bool XdrValidator::CheckReferences()
{
    // Goes through the references in the order they were collected and reports the first one
    // without an id.
    for (const PendingReference& reference : m_references)
    {
        if (m_ids.count(reference.id) != 0)
            continue;
        std::u16string what = reference.attribute.empty() ? u"The text of " + ElementLabel(*reference.element)
                                                          : u"Attribute " + Quoted(reference.attribute) + u" of " +
                                                                ElementLabel(*reference.element);
        return Fail(*reference.element,
                    what + u" names the id " + Quoted(reference.id) + u", which no element carries.");
    }
    return true;
}

// --- Content ------------------------------------------------------------------------

bool XdrValidator::CheckContent(const XmlNode& element, const XdrElementType& type)
{
    std::vector<const XmlNode*> elements;
    std::u16string text;
    // Set by the presence of a node, not by its length, so an empty CDATA section counts as text.
    // Comments and processing instructions count as neither text nor element.
    bool hasText = false;
    for (const XmlNode* child : element.Children())
    {
        if (child->Type() == NODE_ELEMENT)
        {
            elements.push_back(child);
        }
        else if (child->Type() == NODE_TEXT || child->Type() == NODE_CDATA_SECTION)
        {
            // Pieces are joined before the type check: "12" followed by a CDATA section "3" is
            // checked as "123".
            text += child->Value();
            hasText = true;
        }
    }
    switch (type.content)
    {
    case XdrContent::Empty:
        if (!elements.empty())
            return Fail(*elements.front(), u"Element " + Quoted(element.Name()) + u" must be empty, but holds " +
                                               ElementLabel(*elements.front()) + u".");
        if (hasText)
            return Fail(element, u"Element " + Quoted(element.Name()) + u" must be empty, but holds text.");
        return true;
    case XdrContent::TextOnly:
        if (!elements.empty())
            return Fail(*elements.front(), u"Element " + Quoted(element.Name()) + u" may hold text only, but holds " +
                                               ElementLabel(*elements.front()) + u".");
        // Without text children the empty string is checked, so whether an empty element is valid
        // depends on its datatype.
        return CheckValue(element, u"", type.datatype, text);
    case XdrContent::EltOnly:
        if (hasText)
            return Fail(element, u"Element " + Quoted(element.Name()) + u" may hold elements only, but holds text.");
        return CheckModel(element, type, elements);
    // Text in mixed content is neither typed nor limited; the child elements alone are matched.
    case XdrContent::Mixed: return CheckModel(element, type, elements);
    }
    return true;
}

bool XdrValidator::CheckModel(const XmlNode& element, const XdrElementType& type,
                              const std::vector<const XmlNode*>& children)
{
    // Holds the children the model names, in document order. The mismatch index counts in this
    // list, not in children: with a skipped x in a, x, b, index 1 means b.
    std::vector<const XmlNode*> named;
    for (const XmlNode* child : children)
    {
        if (type.model.Names(*child))
            named.push_back(child);
        else if (type.closed)
            return Fail(*child, u"Element " + Quoted(child->Name()) + u" may not stand in " + ElementLabel(element) +
                                    u", whose model is closed.");
        // Under an open model an unnamed child is passed over wherever it stands.
    }
    XdrContentModel::Mismatch mismatch;
    if (type.model.Match(named, mismatch))
        return true;
    std::u16string expected;
    // Two expected names a and b give "expected is 'a' or 'b'".
    for (const std::u16string& name : mismatch.expected)
        expected += (expected.empty() ? u"" : u" or ") + Quoted(name);
    expected = expected.empty() ? u"nothing more is expected there" : u"expected is " + expected;
    // An index inside the list points at the child that doesn't fit; otherwise the children ran
    // out too early, and the parent is reported.
    if (mismatch.index < named.size())
        return Fail(*named[mismatch.index], u"Element " + Quoted(named[mismatch.index]->Name()) +
                                                u" does not fit the content of " + ElementLabel(element) +
                                                u" at this place; " + expected + u".");
    return Fail(element,
                u"Element " + Quoted(element.Name()) + u" ends before its content is complete; " + expected + u".");
}
