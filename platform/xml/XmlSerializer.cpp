// XmlSerializer: writing nodes as text with namespace fix-up.
#include "platform/xml/XmlSerializer.h"

#include "platform/xml/XmlNames.h"
#include "platform/xml/XmlNode.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Namespace bindings in scope while writing: prefix ("" is the default) and URI, innermost last.
using Bindings = std::vector<std::pair<std::u16string, std::u16string>>;

const std::u16string* Lookup(const Bindings& scope, std::u16string_view prefix)
{
    static const std::u16string xmlNamespace(XmlNames::kXmlNamespace);
    if (prefix == u"xml")
        return &xmlNamespace;
    for (auto it = scope.rbegin(); it != scope.rend(); ++it)
        if (it->first == prefix)
            return &it->second;
    return nullptr;
}

/// An "xmlns:p" declaration with an empty URI is never written: XML cannot hold
/// it, so the text would not reload. The fix-up treats it as absent.
bool IsUnwritable(const XmlNode& attribute)
{
    return attribute.IsNamespaceDeclaration() && attribute.Value().empty() &&
           !XmlNames::DeclaredPrefix(attribute.Name()).empty();
}

/// Binds the element's own declaration attributes in `scope`, then works out the
/// declarations it needs besides them: `carried` ones first, then those its own
/// name and attribute names need. These are bound in `scope` too and returned.
Bindings BindElement(const XmlNode& element, Bindings& scope, const Bindings& carried)
{
    std::vector<std::u16string_view> declaredHere;
    for (const XmlNode* attribute : element.Attributes())
        if (attribute->IsNamespaceDeclaration() && !IsUnwritable(*attribute))
        {
            std::u16string_view prefix = XmlNames::DeclaredPrefix(attribute->Name());
            declaredHere.push_back(prefix);
            scope.emplace_back(prefix, attribute->Value());
        }

    Bindings added;
    auto need = [&](std::u16string_view prefix, const std::u16string& uri) {
        if (uri.empty() || prefix == u"xml" || prefix == u"xmlns")
            return; // bare names need nothing; the reserved prefixes are never declared
        if (std::find(declaredHere.begin(), declaredHere.end(), prefix) != declaredHere.end())
            return; // the element's own declaration stands as written
        const std::u16string* bound = Lookup(scope, prefix);
        if (bound && *bound == uri)
            return;
        for (auto& declaration : added)
            if (declaration.first == prefix)
            {
                declaration.second = uri;
                for (auto it = scope.rbegin(); it != scope.rend(); ++it)
                    if (it->first == prefix)
                    {
                        it->second = uri;
                        break;
                    }
                return;
            }
        added.emplace_back(prefix, uri);
        scope.emplace_back(prefix, uri);
    };
    for (const auto& [prefix, uri] : carried)
        need(prefix, uri);
    need(element.Prefix(), element.NamespaceUri());
    for (const XmlNode* attribute : element.Attributes())
        if (!attribute->IsNamespaceDeclaration() && !attribute->Prefix().empty())
            need(attribute->Prefix(), attribute->NamespaceUri());
    return added;
}

/// The bindings in scope at `element` when its whole tree is written.
Bindings ScopeAbove(const XmlNode& element)
{
    std::vector<const XmlNode*> ancestors;
    for (const XmlNode* node = element.Parent(); node; node = node->Parent())
        if (node->Type() == NODE_ELEMENT)
            ancestors.push_back(node);
    Bindings scope;
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
        BindElement(**it, scope, {});
    return scope;
}

/// The outside bindings `element`'s own text must carry: those of every prefix its
/// subtree uses ("" for an unprefixed element), in order of first use.
Bindings Carried(const XmlNode& element)
{
    Bindings outside = ScopeAbove(element);
    if (outside.empty())
        return {};
    std::vector<std::u16string_view> used;
    auto use = [&used](std::u16string_view prefix) {
        if (std::find(used.begin(), used.end(), prefix) == used.end())
            used.push_back(prefix);
    };
    std::vector<const XmlNode*> pending{&element};
    while (!pending.empty())
    {
        const XmlNode* node = pending.back();
        pending.pop_back();
        if (node->Type() != NODE_ELEMENT)
            continue;
        use(node->Prefix());
        for (const XmlNode* attribute : node->Attributes())
            if (!attribute->IsNamespaceDeclaration() && !attribute->Prefix().empty())
                use(attribute->Prefix());
        pending.insert(pending.end(), node->Children().rbegin(), node->Children().rend());
    }
    Bindings carried;
    for (std::u16string_view prefix : used)
        if (const std::u16string* uri = Lookup(outside, prefix); uri && !uri->empty() && prefix != u"xml")
            carried.emplace_back(prefix, *uri);
    return carried;
}

class Writer
{
public:
    void Escaped(std::u16string_view text, bool inAttribute)
    {
        for (char16_t c : text)
        {
            if (c == u'&')
                m_out += u"&amp;";
            else if (c == u'<')
                m_out += u"&lt;";
            else if (c == u'>')
                m_out += u"&gt;";
            else if (c == u'\r')
                m_out += u"&#13;";
            else if (inAttribute && c == u'"')
                m_out += u"&quot;";
            else if (inAttribute && c == u'\t')
                m_out += u"&#9;";
            else if (inAttribute && c == u'\n')
                m_out += u"&#10;";
            else
                m_out += c;
        }
    }

    void Attribute(std::u16string_view name, std::u16string_view value)
    {
        m_out += name;
        m_out += u"=\"";
        Escaped(value, true);
        m_out += u'"';
    }

    void Node(const XmlNode& node, Bindings& scope, const Bindings& carried)
    {
        DOMNodeType type = node.Type();
        if (type == NODE_ELEMENT)
        {
            Element(node, scope, carried);
        }
        else if (type == NODE_DOCUMENT)
        {
            for (const XmlNode* child : node.Children())
                Node(*child, scope, {});
        }
        else if (type == NODE_ATTRIBUTE)
        {
            Attribute(node.Name(), node.Value());
        }
        else if (type == NODE_TEXT)
        {
            Escaped(node.Value(), false);
        }
        else if (type == NODE_CDATA_SECTION)
        {
            // A "]]>" inside is split over two sections, so the text reloads unchanged.
            std::u16string_view value = node.Value();
            m_out += u"<![CDATA[";
            for (std::size_t at; (at = value.find(u"]]>")) != std::u16string_view::npos; value.remove_prefix(at + 2))
            {
                m_out += value.substr(0, at + 2);
                m_out += u"]]><![CDATA[";
            }
            m_out += value;
            m_out += u"]]>";
        }
        else if (type == NODE_COMMENT)
        {
            m_out += u"<!--";
            m_out += node.Value();
            m_out += u"-->";
        }
        else if (type == NODE_PROCESSING_INSTRUCTION)
        {
            m_out += u"<?";
            m_out += node.Name();
            if (!node.Value().empty())
            {
                m_out += u' ';
                m_out += node.Value();
            }
            m_out += u"?>";
        }
    }

    void Element(const XmlNode& element, Bindings& scope, const Bindings& carried)
    {
        std::size_t mark = scope.size();
        Bindings added = BindElement(element, scope, carried);
        m_out += u'<';
        m_out += element.Name();
        for (const auto& [prefix, uri] : added)
        {
            m_out += u' ';
            Attribute(prefix.empty() ? u"xmlns" : u"xmlns:" + prefix, uri);
        }
        for (const XmlNode* attribute : element.Attributes())
        {
            if (IsUnwritable(*attribute))
                continue;
            m_out += u' ';
            Attribute(attribute->Name(), attribute->Value());
        }
        if (element.Children().empty())
        {
            m_out += u"/>";
        }
        else
        {
            m_out += u'>';
            for (const XmlNode* child : element.Children())
                Node(*child, scope, {});
            m_out += u"</";
            m_out += element.Name();
            m_out += u'>';
        }
        scope.resize(mark);
    }

    std::u16string Take() { return std::move(m_out); }

private:
    std::u16string m_out;
};

} // namespace

std::u16string XmlSerializer::Serialize(const XmlNode& node)
{
    Writer writer;
    Bindings scope;
    writer.Node(node, scope, node.Type() == NODE_ELEMENT ? Carried(node) : Bindings{});
    return writer.Take();
}
