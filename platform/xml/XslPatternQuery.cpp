// XslPatternQuery: tokenizer, recursive-descent parser and evaluator of the
// query language (see XslPatternQuery.h).
#include "platform/xml/XslPatternQuery.h"

#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlNames.h"
#include "platform/xml/XmlNode.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

// --- Syntax tree --------------------------------------------------------------

namespace {

struct Predicate;

enum class StepKind
{
    Self,
    Parent,
    Child,
    Attribute
};

struct Step
{
    StepKind kind = StepKind::Child;
    bool descendants = false; // preceded by '//'
    bool anyName = false;     // '*'
    std::u16string name;
    std::vector<Predicate> predicates;
};

} // namespace

struct XslPatternQuery::Path
{
    bool absolute = false;
    std::vector<Step> steps;
};

namespace {

using Path = XslPatternQuery::Path;

struct Term
{
    bool negated = false; // not(Path)
    Path path;
    std::optional<std::u16string> literal; // Path='literal'
};

struct Predicate
{
    std::optional<std::size_t> position; // [N]
    std::vector<Term> terms;             // Term and Term ...
};

// --- Tokens -----------------------------------------------------------------

enum class Token
{
    End,
    Slash,
    DoubleSlash,
    Dot,
    DoubleDot,
    At,
    Star,
    Open,  // [
    Close, // ]
    LeftParen,
    RightParen,
    Bar,
    Equals,
    Name, // a QName
    Number,
    Literal,
    Invalid
};

class Tokenizer
{
public:
    explicit Tokenizer(std::u16string_view text) : m_text(text) { Next(); }

    Token Current() const noexcept { return m_token; }
    const std::u16string& Text() const noexcept { return m_value; }
    /// The token after the current one, without moving.
    Token Peek() const
    {
        Tokenizer copy = *this;
        copy.Next();
        return copy.m_token;
    }

    void Next()
    {
        while (m_at < m_text.size() && XmlNames::IsBlank(m_text[m_at]))
            ++m_at;
        m_value.clear();
        if (m_at >= m_text.size())
        {
            m_token = Token::End;
            return;
        }
        char16_t c = m_text[m_at];
        auto single = [this](Token token) {
            ++m_at;
            m_token = token;
        };
        auto twice = [this, c](Token one, Token two) {
            bool doubled = m_at + 1 < m_text.size() && m_text[m_at + 1] == c;
            m_at += doubled ? 2 : 1;
            m_token = doubled ? two : one;
        };
        if (c == u'/')
            return twice(Token::Slash, Token::DoubleSlash);
        if (c == u'.')
            return twice(Token::Dot, Token::DoubleDot);
        if (c == u'@')
            return single(Token::At);
        if (c == u'*')
            return single(Token::Star);
        if (c == u'[')
            return single(Token::Open);
        if (c == u']')
            return single(Token::Close);
        if (c == u'(')
            return single(Token::LeftParen);
        if (c == u')')
            return single(Token::RightParen);
        if (c == u'|')
            return single(Token::Bar);
        if (c == u'=')
            return single(Token::Equals);
        if (c == u'\'' || c == u'"')
        {
            std::size_t end = m_text.find(c, m_at + 1);
            if (end == std::u16string_view::npos)
            {
                m_token = Token::Invalid;
                return;
            }
            m_value = m_text.substr(m_at + 1, end - m_at - 1);
            m_at = end + 1;
            m_token = Token::Literal;
            return;
        }
        if (IsDigit(c))
        {
            std::size_t start = m_at;
            while (m_at < m_text.size() && IsDigit(m_text[m_at]))
                ++m_at;
            m_value = m_text.substr(start, m_at - start);
            m_token = Token::Number;
            return;
        }
        std::size_t length = NameLength(m_at);
        if (length == 0)
        {
            m_token = Token::Invalid;
            return;
        }
        std::size_t end = m_at + length;
        if (end < m_text.size() && m_text[end] == u':')
        {
            std::size_t local = NameLength(end + 1);
            if (local == 0)
            { // "p:*", "axis::" and the like lie outside the language
                m_token = Token::Invalid;
                return;
            }
            end += 1 + local;
        }
        m_value = m_text.substr(m_at, end - m_at);
        m_at = end;
        m_token = Token::Name;
    }

private:
    static bool IsDigit(char16_t c) noexcept { return c >= u'0' && c <= u'9'; }

    /// The length of the NCName starting at `at`; 0 when none starts there.
    std::size_t NameLength(std::size_t at) const noexcept
    {
        std::size_t end = at;
        while (end < m_text.size())
        {
            char32_t c = m_text[end];
            std::size_t units = 1;
            if (c >= 0xD800 && c <= 0xDBFF && end + 1 < m_text.size())
            {
                c = 0x10000 + ((c - 0xD800) << 10) + (m_text[end + 1] - 0xDC00);
                units = 2;
            }
            if (c == U':' || !(end == at ? XmlNames::IsNameStartChar(c) : XmlNames::IsNameChar(c)))
                break;
            end += units;
        }
        return end - at;
    }

    std::u16string_view m_text;
    std::size_t m_at = 0;
    Token m_token = Token::End;
    std::u16string m_value;
};

// --- Parser -------------------------------------------------------------------

/// How deep predicates and parentheses may nest. The parser and the evaluator
/// recurse once per level, so a bound keeps any query text from exhausting the
/// stack; the system's own queries nest two or three levels.
constexpr int kMaxNesting = 256;

class Parser
{
public:
    explicit Parser(std::u16string_view text) : m_tokens(text) {}

    /// The union of the whole text; false when the text lies outside the language.
    bool Query(std::vector<Path>& paths)
    {
        if (!Union(paths))
            return false;
        return m_tokens.Current() == Token::End;
    }

private:
    bool Accept(Token token)
    {
        if (m_tokens.Current() != token)
            return false;
        m_tokens.Next();
        return true;
    }

    /// Counts one level of nesting for its lifetime; Deeper() is false beyond the bound.
    class Level
    {
    public:
        explicit Level(int& depth) : m_depth(++depth) {}
        ~Level() { --m_depth; }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;
        bool Allowed() const noexcept { return m_depth <= kMaxNesting; }

    private:
        int& m_depth;
    };

    bool Union(std::vector<Path>& paths)
    {
        if (Accept(Token::LeftParen))
        {
            const Level level(m_depth);
            return level.Allowed() && Union(paths) && Accept(Token::RightParen);
        }
        do
        {
            Path path;
            if (!ParsePath(path))
                return false;
            paths.push_back(std::move(path));
        } while (Accept(Token::Bar));
        return true;
    }

    bool ParsePath(Path& path)
    {
        bool descendants = false;
        if (Accept(Token::Slash))
        {
            path.absolute = true;
        }
        else if (Accept(Token::DoubleSlash))
        {
            path.absolute = true;
            descendants = true;
        }
        for (;;)
        {
            Step step;
            step.descendants = descendants;
            if (!ParseStep(step))
                return false;
            path.steps.push_back(std::move(step));
            if (Accept(Token::Slash))
                descendants = false;
            else if (Accept(Token::DoubleSlash))
                descendants = true;
            else
                return true;
        }
    }

    bool ParseStep(Step& step)
    {
        if (Accept(Token::Dot))
        {
            step.kind = StepKind::Self;
            return true;
        }
        if (Accept(Token::DoubleDot))
        {
            step.kind = StepKind::Parent;
            return true;
        }
        if (Accept(Token::At))
        {
            step.kind = StepKind::Attribute;
            return NameTest(step);
        }
        step.kind = StepKind::Child;
        if (!NameTest(step))
            return false;
        while (m_tokens.Current() == Token::Open)
        {
            Predicate predicate;
            if (!ParsePredicate(predicate))
                return false;
            step.predicates.push_back(std::move(predicate));
        }
        return true;
    }

    bool NameTest(Step& step)
    {
        if (Accept(Token::Star))
        {
            step.anyName = true;
            return true;
        }
        if (m_tokens.Current() != Token::Name || m_tokens.Peek() == Token::LeftParen)
            return false; // a function call
        step.name = m_tokens.Text();
        m_tokens.Next();
        return true;
    }

    bool ParsePredicate(Predicate& predicate)
    {
        const Level level(m_depth);
        if (!level.Allowed() || !Accept(Token::Open))
            return false;
        if (m_tokens.Current() == Token::Number)
        {
            predicate.position = ToPosition(m_tokens.Text());
            m_tokens.Next();
            return Accept(Token::Close);
        }
        for (;;)
        {
            Term term;
            if (!ParseTerm(term))
                return false;
            predicate.terms.push_back(std::move(term));
            if (m_tokens.Current() != Token::Name || m_tokens.Text() != u"and")
                return Accept(Token::Close);
            m_tokens.Next();
        }
    }

    bool ParseTerm(Term& term)
    {
        if (m_tokens.Current() == Token::Name && m_tokens.Text() == u"not" && m_tokens.Peek() == Token::LeftParen)
        {
            m_tokens.Next();
            m_tokens.Next();
            term.negated = true;
            return ParsePath(term.path) && Accept(Token::RightParen);
        }
        if (!ParsePath(term.path))
            return false;
        if (Accept(Token::Equals))
        {
            if (m_tokens.Current() != Token::Literal)
                return false; // numeric and other comparisons lie outside the language
            term.literal = m_tokens.Text();
            m_tokens.Next();
        }
        return true;
    }

    static std::size_t ToPosition(const std::u16string& digits)
    {
        std::size_t value = 0;
        for (char16_t c : digits)
        {
            std::size_t digit = static_cast<std::size_t>(c - u'0');
            if (value > (std::numeric_limits<std::size_t>::max() - digit) / 10)
                return std::numeric_limits<std::size_t>::max();
            value = value * 10 + digit;
        }
        return value;
    }

    Tokenizer m_tokens;
    int m_depth = 0; // predicates and parentheses open around the current token
};

// --- Evaluation -----------------------------------------------------------------

// Sets of nodes. Null stands for the virtual root above the top of a detached tree,
// where '/' and '//' start; it never leaves the evaluator.
using Nodes = std::vector<XmlNode*>;

// What is known of a set's order. Flat: document order, no duplicates, and no node
// lies below another, so the children of its nodes come out in document order too.
// Sorted: document order without duplicates. Unsorted: neither is known.
enum class Order
{
    Flat,
    Sorted,
    Unsorted
};

struct NodeSet
{
    Nodes nodes;
    Order order = Order::Flat;
};

bool HasPosition(const Step& step)
{
    return std::any_of(step.predicates.begin(), step.predicates.end(),
                       [](const Predicate& predicate) { return predicate.position.has_value(); });
}

/// A term whose answer for a node is found among the node's own children and
/// attributes (no '//', no absolute path, no predicates): worked out each time it is
/// asked, as that costs less than remembering it.
bool IsLocal(const Term& term)
{
    return !term.path.absolute && std::none_of(term.path.steps.begin(), term.path.steps.end(), [](const Step& step) {
        return step.descendants || !step.predicates.empty();
    });
}

/// The node after `node` in document order within the subtree of `top` (children
/// only); null after the last.
XmlNode* NextInSubtree(XmlNode* node, const XmlNode* top) noexcept
{
    if (XmlNode* child = node->FirstChild())
        return child;
    for (; node != top; node = node->Parent())
        if (XmlNode* next = node->Next())
            return next;
    return nullptr;
}

class Evaluator
{
public:
    explicit Evaluator(XmlNode& context)
        : m_top(*context.Root()), m_detached(m_top.Type() != NODE_DOCUMENT), m_names(context.Document().Names())
    {}

    /// The nodes looked at so far: each candidate of a step and each node of a '//' walk.
    std::size_t Visits() const noexcept { return m_visits; }

    Nodes EvaluateUnion(const std::vector<Path>& paths, XmlNode& context)
    {
        NodeSet result;
        for (const Path& path : paths)
        {
            NodeSet selected = EvaluatePath(path, &context);
            if (result.nodes.empty())
                result = std::move(selected);
            else
            {
                result.nodes.insert(result.nodes.end(), selected.nodes.begin(), selected.nodes.end());
                result.order = Order::Unsorted;
            }
        }
        if (result.order == Order::Unsorted)
            SortUnique(result.nodes);
        result.nodes.erase(std::remove(result.nodes.begin(), result.nodes.end(), nullptr), result.nodes.end());
        return std::move(result.nodes);
    }

private:
    NodeSet EvaluatePath(const Path& path, XmlNode* context)
    {
        NodeSet current{{path.absolute ? Root() : context}, Order::Flat};
        for (const Step& step : path.steps)
        {
            current = Apply(step, current);
            if (current.nodes.empty())
                break;
        }
        return current;
    }

    XmlNode* Root() const noexcept { return m_detached ? nullptr : &m_top; }

    /// The kept form of the step's name; null when no node of the document is written so.
    const XmlQName* Key(const Step& step) const noexcept { return step.anyName ? nullptr : m_names.Find(step.name); }

    static bool IsChild(const XmlNode& node, const Step& step, const XmlQName* key) noexcept
    {
        return node.Type() == NODE_ELEMENT && (step.anyName || node.KeptName()->qname == key);
    }
    static bool IsAttribute(const XmlNode& attribute, const Step& step, const XmlQName* key) noexcept
    {
        return !attribute.IsNamespaceDeclaration() && (step.anyName || attribute.KeptName()->qname == key);
    }

    NodeSet Apply(const Step& step, const NodeSet& contexts)
    {
        if (step.descendants &&
            (step.kind == StepKind::Attribute || (step.kind == StepKind::Child && !HasPosition(step))))
            return Walk(step, contexts);

        NodeSet descendants;
        if (step.descendants)
            descendants = DescendantsOrSelf(contexts);
        const NodeSet& bases = step.descendants ? descendants : contexts;
        const XmlQName* key = Key(step);
        NodeSet result;
        for (XmlNode* base : bases.nodes)
        {
            Nodes candidates = Candidates(step, key, base);
            for (const Predicate& predicate : step.predicates)
                candidates = Filter(predicate, candidates);
            result.nodes.insert(result.nodes.end(), candidates.begin(), candidates.end());
        }
        result.order = bases.nodes.size() <= 1 ? Order::Flat : OrderAfter(step, bases.order);
        if (result.order == Order::Unsorted)
        {
            SortUnique(result.nodes);
            result.order = Order::Sorted;
        }
        return result;
    }

    /// The order of a step's result from several bases of order `bases`.
    static Order OrderAfter(const Step& step, Order bases) noexcept
    {
        switch (step.kind)
        {
        case StepKind::Self: return bases;
        case StepKind::Parent: return Order::Unsorted;
        case StepKind::Child: return bases == Order::Flat ? Order::Flat : Order::Unsorted;
        case StepKind::Attribute: return bases == Order::Unsorted ? Order::Unsorted : Order::Flat;
        }
        return Order::Unsorted;
    }

    /// The contexts in document order without those that lie below another one
    /// (whose descendants the other's walk passes anyway).
    Nodes Outermost(const NodeSet& contexts)
    {
        Nodes sorted = contexts.nodes;
        if (contexts.order == Order::Unsorted)
            SortUnique(sorted);
        if (contexts.order == Order::Flat)
            return sorted;
        Nodes outermost;
        for (XmlNode* context : sorted)
            if (outermost.empty() || !(outermost.back() == nullptr || outermost.back()->IsAncestorOrSelfOf(*context)))
                outermost.push_back(context);
        return outermost;
    }

    /// '//' followed by a child step without positions, or by an attribute step: one
    /// walk over each context's subtree, which meets the results in document order.
    NodeSet Walk(const Step& step, const NodeSet& contexts)
    {
        const XmlQName* key = Key(step);
        const bool attributes = step.kind == StepKind::Attribute;
        NodeSet result{{}, attributes ? Order::Flat : Order::Sorted};
        for (XmlNode* context : Outermost(contexts))
        {
            // The virtual root's one child is the top, which its walk includes.
            XmlNode* top = context ? context : &m_top;
            for (XmlNode* node = top; node; node = NextInSubtree(node, top))
            {
                ++m_visits;
                if (attributes)
                {
                    for (XmlNode* attribute : node->Attributes())
                    {
                        ++m_visits;
                        if (IsAttribute(*attribute, step, key))
                            result.nodes.push_back(attribute);
                    }
                }
                else if ((node != context) && IsChild(*node, step, key) && Passes(step, node))
                {
                    result.nodes.push_back(node);
                }
            }
        }
        return result;
    }

    /// Whether `node` passes every predicate of `step` (none of them positional).
    bool Passes(const Step& step, XmlNode* node)
    {
        for (const Predicate& predicate : step.predicates)
            for (const Term& term : predicate.terms)
                if (!Holds(term, node))
                    return false;
        return true;
    }

    NodeSet DescendantsOrSelf(const NodeSet& contexts)
    {
        NodeSet all{{}, Order::Sorted};
        for (XmlNode* context : Outermost(contexts))
        {
            if (!context)
                all.nodes.push_back(nullptr);
            XmlNode* top = context ? context : &m_top;
            for (XmlNode* node = top; node; node = NextInSubtree(node, top))
            {
                ++m_visits;
                all.nodes.push_back(node);
            }
        }
        return all;
    }

    Nodes Candidates(const Step& step, const XmlQName* key, XmlNode* base)
    {
        Nodes candidates;
        if (step.kind == StepKind::Self)
        {
            candidates.push_back(base);
        }
        else if (step.kind == StepKind::Parent)
        {
            if (XmlNode* parent = base ? base->Parent() : nullptr)
                candidates.push_back(parent);
        }
        else if (step.kind == StepKind::Child)
        {
            // The virtual root's one child is the top node.
            for (XmlNode* child = base ? base->FirstChild() : &m_top; child; child = base ? child->Next() : nullptr)
            {
                ++m_visits;
                if (IsChild(*child, step, key))
                    candidates.push_back(child);
            }
        }
        else if (base)
        {
            for (XmlNode* attribute : base->Attributes())
            {
                ++m_visits;
                if (IsAttribute(*attribute, step, key))
                    candidates.push_back(attribute);
            }
        }
        return candidates;
    }

    Nodes Filter(const Predicate& predicate, const Nodes& candidates)
    {
        Nodes kept;
        if (predicate.position)
        {
            if (*predicate.position < candidates.size())
                kept.push_back(candidates[*predicate.position]);
            return kept;
        }
        for (XmlNode* candidate : candidates)
            if (std::all_of(predicate.terms.begin(), predicate.terms.end(),
                            [&](const Term& term) { return Holds(term, candidate); }))
                kept.push_back(candidate);
        return kept;
    }

    /// Whether `term` holds for `node`. The answer depends on nothing else, so each
    /// one that costs more than a look at the node is worked out once per query: an
    /// absolute path once for all candidates, a relative one once per node. Nested
    /// predicates thus cost the document's size once per level, not its size to the
    /// power of the nesting.
    bool Holds(const Term& term, XmlNode* node)
    {
        if (IsLocal(term))
            return Evaluate(term, node);
        const TermAt key{&term, term.path.absolute ? nullptr : node};
        if (const auto known = m_holds.find(key); known != m_holds.end())
            return known->second;
        const bool holds = Evaluate(term, node);
        m_holds.emplace(key, holds); // not earlier: the evaluation may add entries
        return holds;
    }

    bool Evaluate(const Term& term, XmlNode* node)
    {
        const Path& path = term.path;
        if (!path.absolute && path.steps.size() == 1 && path.steps[0].kind == StepKind::Attribute && node)
        {
            // The commonest term: one attribute, its presence or its value.
            const Step& step = path.steps[0];
            const XmlQName* key = Key(step);
            bool found = false;
            for (XmlNode* attribute : node->Attributes())
            {
                ++m_visits;
                if (IsAttribute(*attribute, step, key) && (!term.literal || attribute->Value() == *term.literal))
                {
                    found = true;
                    break;
                }
            }
            return term.negated ? !found : found;
        }
        NodeSet selected = EvaluatePath(path, node);
        if (term.negated)
            return selected.nodes.empty();
        if (!term.literal)
            return !selected.nodes.empty();
        return std::any_of(selected.nodes.begin(), selected.nodes.end(), [&](XmlNode* candidate) {
            XmlNode& at = candidate ? *candidate : m_top;
            return at.Type() == NODE_ATTRIBUTE ? at.Value() == *term.literal : at.Text() == *term.literal;
        });
    }

    /// Sorts into document order (attributes right after their element) and drops duplicates.
    void SortUnique(Nodes& nodes)
    {
        if (m_order.empty())
            NumberTree();
        std::sort(nodes.begin(), nodes.end(), [this](XmlNode* a, XmlNode* b) { return m_order[a] < m_order[b]; });
        nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    }

    void NumberTree()
    {
        std::size_t next = 0;
        m_order[nullptr] = next++;
        for (XmlNode* node = &m_top; node; node = NextInSubtree(node, &m_top))
        {
            m_order[node] = next++;
            for (XmlNode* attribute : node->Attributes())
                m_order[attribute] = next++;
        }
    }

    // A term and the node it is asked of (null for an absolute path).
    using TermAt = std::pair<const Term*, const XmlNode*>;
    struct TermAtHash
    {
        std::size_t operator()(const TermAt& key) const noexcept
        {
            const std::size_t term = std::hash<const Term*>()(key.first);
            return term ^ (std::hash<const XmlNode*>()(key.second) + 0x9E3779B97F4A7C15u + (term << 6) + (term >> 2));
        }
    };

    XmlNode& m_top;                                          // the topmost node of the context's tree
    const bool m_detached;                                   // the top is no document: '/' starts above it
    const XmlNameTable& m_names;                             // of the tree's document
    std::unordered_map<const XmlNode*, std::size_t> m_order; // document order, made on first need
    std::unordered_map<TermAt, bool, TermAtHash> m_holds;    // the terms worked out so far
    std::size_t m_visits = 0;
};

} // namespace

XslPatternQuery::XslPatternQuery() = default;
XslPatternQuery::~XslPatternQuery() = default;

std::unique_ptr<XslPatternQuery> XslPatternQuery::Compile(std::u16string_view text)
{
    std::unique_ptr<XslPatternQuery> query(new XslPatternQuery());
    Parser parser(text);
    if (!parser.Query(query->m_union))
        return nullptr;
    return query;
}

std::vector<XmlNode*> XslPatternQuery::Select(XmlNode& context, std::size_t* visits) const
{
    Evaluator evaluator(context);
    std::vector<XmlNode*> selected = evaluator.EvaluateUnion(m_union, context);
    if (visits)
        *visits = evaluator.Visits();
    return selected;
}
