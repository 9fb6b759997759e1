// XslPatternQuery: the query language of selectNodes and selectSingleNode, a
// subset of XSL Patterns, and its evaluation.
//
//   Union   := Path ('|' Path)*  |  '(' Union ')'
//   Path    := ('/' | '//')? Step (('/' | '//') Step)*
//   Step    := '.' | '..' | NameTest Pred* | '@' (QName | '*')
//   NameTest:= QName | '*'
//   Pred    := '[' (Digits | Bool) ']'
//   Bool    := Term ('and' Term)*
//   Term    := 'not' '(' Path ')'  |  Path ('=' Literal)?
//   Literal := "'" chars "'"  |  '"' chars '"'      (no escapes)
//
// Blanks may stand between tokens; anything else is refused (axes, other
// functions, 'or', numeric comparisons, the empty text). A name test matches
// the qualified name as written in the document, exactly: prefixes are not
// resolved, so an unprefixed name ignores default namespaces and "fdt:x"
// matches what is written "fdt:x". '*' is any element; '@*' and '@name' never
// select namespace declarations. [N] keeps the N-th node (counting from 0)
// of those its step selects from one context node; '//' is
// descendant-or-self followed by the step, so positions count per parent.
// Path='v' holds when some selected node's text equals v, a bare Path when it
// selects anything, not(Path) when it selects nothing. '/' and '//' start at
// the root of the context's tree: its document, or, for a detached tree, a
// root above its top node (so "//a" finds a detached "a" itself, and "/a"
// selects it). '..' of an attribute is its element. Results come in document order
// (attributes right after their element), each node once.
//
//   auto query = XslPatternQuery::Compile(u"//DtmDeviceTypes/fdt:DtmDeviceType[0]");
//   if (query) for (XmlNode* node : query->Select(*document)) ...
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

class XmlNode;

class XslPatternQuery
{
public:
    /// The parsed query; null when `text` lies outside the language or nests
    /// predicates and parentheses deeper than 256 levels.
    static std::unique_ptr<XslPatternQuery> Compile(std::u16string_view text);
    ~XslPatternQuery();

    /// The nodes the query selects from `context`, in document order, without duplicates.
    /// `visits`, when given, receives how many nodes the evaluation looked at (its work).
    std::vector<XmlNode*> Select(XmlNode& context, std::size_t* visits = nullptr) const;

    struct Path;

private:
    XslPatternQuery();

    std::vector<Path> m_union;
};
