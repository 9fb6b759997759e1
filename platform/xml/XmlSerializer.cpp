// XmlSerializer: writing nodes as text with namespace fix-up.
//
// The tree is walked without recursion (its depth is not bounded when it was
// built through the DOM) into one growing text. Bindings are views of the
// tree's own texts and of its document's kept URIs, which stay put while it
// is written.
#include "platform/xml/XmlSerializer.h"

#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlNames.h"
#include "platform/xml/XmlNode.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

// A namespace binding in scope while writing: prefix ("" is the default) and URI.
struct Binding
{
    std::u16string_view prefix;
    std::u16string_view uri;
};
// Innermost last.
using Bindings = std::vector<Binding>;

/// URIs are mostly the document's kept ones, so most compare by their address.
bool SameUri(std::u16string_view a, std::u16string_view b) noexcept
{
    return (a.data() == b.data() && a.size() == b.size()) || a == b;
}

std::optional<std::u16string_view> Lookup(const Bindings& scope, std::u16string_view prefix)
{
    if (prefix == u"xml")
        return XmlNames::kXmlNamespace;
    for (auto it = scope.rbegin(); it != scope.rend(); ++it)
        if (it->prefix == prefix)
            return it->uri;
    return std::nullopt;
}

/// An "xmlns:p" declaration with an empty URI is never written: XML cannot hold
/// it, so the text would not reload. The fix-up treats it as absent.
bool IsUnwritable(const XmlNode& attribute)
{
    return attribute.IsNamespaceDeclaration() && attribute.Value().empty() &&
           !XmlNames::DeclaredPrefix(attribute.Name()).empty();
}

/// The bindings in scope while a tree is written, opened and closed with its elements.
///
/// An element binds its own declaration attributes, then works out the declarations
/// it needs besides them: carried ones first (those the top element's text must
/// carry), then those its own name and attribute names need. These are bound too,
/// behind the element's own. Most elements need none: each scope has a stamp, and a
/// name found bound under a stamp is not looked up again under it.
class Scope
{
public:
    explicit Scope(const XmlNameTable& names) : m_names(names) {}

    /// Binds `element`; answers where the declarations it needs start.
    std::size_t Open(const XmlNode& element, const Bindings& carried)
    {
        m_marks.push_back({m_bindings.size(), m_stamp});
        const std::size_t declaredStart = m_bindings.size();
        for (const XmlNode* attribute : element.Attributes())
            if (attribute->IsNamespaceDeclaration() && !IsUnwritable(*attribute))
                m_bindings.push_back(
                    {XmlNames::DeclaredPrefix(attribute->Name()), m_names.FindUri(attribute->Value())});
        m_declaredStart = declaredStart;
        m_addedStart = m_bindings.size();
        if (m_addedStart != declaredStart)
            m_stamp = ++m_stamps;
        for (const Binding& binding : carried)
            Need(binding.prefix, binding.uri);
        Need(element.KeptName());
        for (const XmlNode* attribute : element.Attributes())
            if (!attribute->IsNamespaceDeclaration() && !attribute->Prefix().empty())
                Need(attribute->KeptName());
        return m_addedStart;
    }

    void Close()
    {
        m_bindings.resize(m_marks.back().first);
        m_stamp = m_marks.back().second;
        m_marks.pop_back();
    }

    const Bindings& Bound() const noexcept { return m_bindings; }

private:
    void Need(const XmlName* name)
    {
        Cached& cached = m_cache[(reinterpret_cast<std::uintptr_t>(name) >> 3) % m_cache.size()];
        if (cached.name == name && cached.stamp == m_stamp)
            return;
        if (Need(name->qname->Prefix(), name->Uri()))
            cached = {name, m_stamp};
    }

    /// False when the element's own declaration of `prefix` decided (which holds for
    /// this element only); true when the bindings in scope now bind `prefix` to `uri`.
    bool Need(std::u16string_view prefix, std::u16string_view uri)
    {
        if (uri.empty() || prefix == u"xml" || prefix == u"xmlns")
            return true; // bare names need nothing; the reserved prefixes are never declared
        for (std::size_t at = m_declaredStart; at < m_addedStart; ++at)
            if (m_bindings[at].prefix == prefix)
                return false; // the element's own declaration stands as written
        std::optional<std::u16string_view> bound = Lookup(m_bindings, prefix);
        if (bound && SameUri(*bound, uri))
            return true;
        m_stamp = ++m_stamps;
        for (std::size_t at = m_addedStart; at < m_bindings.size(); ++at)
            if (m_bindings[at].prefix == prefix)
            {
                m_bindings[at].uri = uri; // it is also the innermost binding of the prefix
                return true;
            }
        m_bindings.push_back({prefix, uri});
        return true;
    }

    struct Cached
    {
        const XmlName* name = nullptr;
        std::uint64_t stamp = 0;
    };

    const XmlNameTable& m_names;
    Bindings m_bindings;
    std::vector<std::pair<std::size_t, std::uint64_t>> m_marks; // size and stamp before each open element
    std::size_t m_declaredStart = 0;                            // the open element's own declarations
    std::size_t m_addedStart = 0;                               // the declarations it needs
    std::uint64_t m_stamp = 0;                                  // of the bindings as they are
    std::uint64_t m_stamps = 0;                                 // the last stamp given
    std::array<Cached, 64> m_cache{};
};

/// The bindings in scope at `element` when its whole tree is written.
Bindings ScopeAbove(const XmlNode& element, const XmlNameTable& names)
{
    std::vector<const XmlNode*> ancestors;
    for (const XmlNode* node = element.Parent(); node; node = node->Parent())
        if (node->Type() == NODE_ELEMENT)
            ancestors.push_back(node);
    Scope scope(names);
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
        scope.Open(**it, {});
    return scope.Bound();
}

/// The element after `node` in document order within the subtree of `top`; null after the last.
const XmlNode* NextElement(const XmlNode* node, const XmlNode* top)
{
    for (;;)
    {
        const XmlNode* next = node->FirstChild();
        if (!next)
        {
            while (node != top && !node->Next())
                node = node->Parent();
            if (node == top)
                return nullptr;
            next = node->Next();
        }
        if (next->Type() == NODE_ELEMENT)
            return next;
        node = next;
    }
}

/// The outside bindings `element`'s own text must carry: those of every prefix its
/// subtree uses ("" for an unprefixed element), in order of first use.
Bindings Carried(const XmlNode& element, const XmlNameTable& names)
{
    Bindings outside = ScopeAbove(element, names);
    if (outside.empty())
        return {};
    std::vector<std::u16string_view> used;
    auto use = [&used](std::u16string_view prefix) {
        if (std::find(used.begin(), used.end(), prefix) == used.end())
            used.push_back(prefix);
    };
    for (const XmlNode* node = &element; node; node = NextElement(node, &element))
    {
        use(node->Prefix());
        for (const XmlNode* attribute : node->Attributes())
            if (!attribute->IsNamespaceDeclaration() && !attribute->Prefix().empty())
                use(attribute->Prefix());
    }
    Bindings carried;
    for (std::u16string_view prefix : used)
        if (std::optional<std::u16string_view> uri = Lookup(outside, prefix); uri && !uri->empty() && prefix != u"xml")
            carried.push_back({prefix, *uri});
    return carried;
}

// Which characters are written as references, in text and in attribute values:
// bit c stands for the character c (all of them lie below 64).
constexpr std::uint64_t Bits(std::initializer_list<char> characters)
{
    std::uint64_t bits = 0;
    for (char c : characters)
        bits |= std::uint64_t(1) << c;
    return bits;
}
constexpr std::uint64_t kInText = Bits({'&', '<', '>', '\r'});
constexpr std::uint64_t kInAttribute = kInText | Bits({'"', '\t', '\n'});

std::u16string_view Reference(char16_t c)
{
    switch (c)
    {
    case u'&': return u"&amp;";
    case u'<': return u"&lt;";
    case u'>': return u"&gt;";
    case u'\r': return u"&#13;";
    case u'"': return u"&quot;";
    case u'\t': return u"&#9;";
    default: return u"&#10;";
    }
}

/// The growing text. Its many short pieces are copied in words, not by calls.
class Output
{
public:
    void Put(char16_t c)
    {
        Room(1);
        m_data[m_size++] = c;
    }
    void Put(std::u16string_view text)
    {
        Room(text.size());
        char16_t* out = m_data + m_size;
        m_size += text.size();
        const char16_t* in = text.data();
        std::size_t left = text.size();
        if (left > 32)
        {
            CopyLong(out, in, left);
            return;
        }
        for (; left >= 4; left -= 4, in += 4, out += 4)
            std::memcpy(out, in, 4 * sizeof(char16_t));
        if (left & 2)
        {
            std::memcpy(out, in, 2 * sizeof(char16_t));
            out += 2;
            in += 2;
        }
        if (left & 1)
            *out = *in;
    }

    std::u16string Take()
    {
        m_text.resize(m_size);
        return std::move(m_text);
    }

private:
    void Room(std::size_t count)
    {
        if (m_size + count > m_text.size())
            Grow(count);
    }
    [[gnu::noinline]] static void CopyLong(char16_t* out, const char16_t* in, std::size_t count)
    {
        std::memcpy(out, in, count * sizeof(char16_t));
    }
    [[gnu::noinline]] void Grow(std::size_t count)
    {
        m_text.resize(std::max(m_text.size() * 2, m_size + count + 1024));
        m_data = m_text.data();
    }

    std::u16string m_text; // m_size characters written, the rest room
    char16_t* m_data = nullptr;
    std::size_t m_size = 0;
};

class Writer
{
public:
    explicit Writer(const XmlNameTable& names) : m_scope(names) {}

    /// Writes `top` and everything below it.
    void Tree(const XmlNode& top, const Bindings& carried)
    {
        const XmlNode* node = &top;
        for (;;)
        {
            // Enter `node`; an element with children stays open and is entered first.
            if (node->Type() == NODE_ELEMENT)
            {
                Open(*node, node == &top ? carried : Bindings{});
                if (node->FirstChild())
                {
                    node = node->FirstChild();
                    continue;
                }
                m_out.Put(u"/>");
                m_scope.Close();
            }
            else if (node->Type() == NODE_DOCUMENT)
            {
                if (node->FirstChild())
                {
                    node = node->FirstChild();
                    continue;
                }
            }
            else
            {
                Leaf(*node);
            }
            // Leave: close the elements whose last child this was, then go on with the next.
            while (node != &top && !node->Next())
            {
                node = node->Parent();
                if (node->Type() == NODE_ELEMENT)
                {
                    m_out.Put(u"</");
                    m_out.Put(node->Name());
                    m_out.Put(u'>');
                    m_scope.Close();
                }
            }
            if (node == &top)
                return;
            node = node->Next();
        }
    }

    std::u16string Take() { return m_out.Take(); }

private:
    void Escaped(std::u16string_view text, std::uint64_t escaped)
    {
        std::size_t run = 0;
        for (std::size_t at = 0; at < text.size(); ++at)
        {
            const char16_t c = text[at];
            if (c < 64 && ((escaped >> c) & 1))
            {
                m_out.Put(text.substr(run, at - run));
                m_out.Put(Reference(c));
                run = at + 1;
            }
        }
        m_out.Put(text.substr(run));
    }

    void Attribute(std::u16string_view name, std::u16string_view value)
    {
        m_out.Put(name);
        m_out.Put(u"=\"");
        Escaped(value, kInAttribute);
        m_out.Put(u'"');
    }

    void Open(const XmlNode& element, const Bindings& carried)
    {
        const std::size_t added = m_scope.Open(element, carried);
        const Bindings& bound = m_scope.Bound();
        m_out.Put(u'<');
        m_out.Put(element.Name());
        for (std::size_t at = added; at < bound.size(); ++at)
        {
            m_out.Put(u" xmlns");
            if (!bound[at].prefix.empty())
            {
                m_out.Put(u':');
                m_out.Put(bound[at].prefix);
            }
            m_out.Put(u"=\"");
            Escaped(bound[at].uri, kInAttribute);
            m_out.Put(u'"');
        }
        for (const XmlNode* attribute : element.Attributes())
        {
            if (IsUnwritable(*attribute))
                continue;
            m_out.Put(u' ');
            Attribute(attribute->Name(), attribute->Value());
        }
        if (element.FirstChild())
            m_out.Put(u'>');
    }

    void Leaf(const XmlNode& node)
    {
        switch (node.Type())
        {
        case NODE_ATTRIBUTE: Attribute(node.Name(), node.Value()); return;
        case NODE_TEXT: Escaped(node.Value(), kInText); return;
        case NODE_CDATA_SECTION:
        {
            // A "]]>" inside is split over two sections, so the text reloads unchanged.
            std::u16string_view value = node.Value();
            m_out.Put(u"<![CDATA[");
            for (std::size_t at; (at = value.find(u"]]>")) != std::u16string_view::npos; value.remove_prefix(at + 2))
            {
                m_out.Put(value.substr(0, at + 2));
                m_out.Put(u"]]><![CDATA[");
            }
            m_out.Put(value);
            m_out.Put(u"]]>");
            return;
        }
        case NODE_COMMENT:
            m_out.Put(u"<!--");
            m_out.Put(node.Value());
            m_out.Put(u"-->");
            return;
        case NODE_PROCESSING_INSTRUCTION:
            m_out.Put(u"<?");
            m_out.Put(node.Name());
            if (!node.Value().empty())
            {
                m_out.Put(u' ');
                m_out.Put(node.Value());
            }
            m_out.Put(u"?>");
            return;
        default: return;
        }
    }

    Scope m_scope;
    Output m_out;
};

} // namespace

std::u16string XmlSerializer::Serialize(const XmlNode& node)
{
    const XmlNameTable& names = node.Document().Names();
    Writer writer(names);
    writer.Tree(node, node.Type() == NODE_ELEMENT ? Carried(node, names) : Bindings{});
    return writer.Take();
}
