// XslPatternQuery: tokenizer, recursive-descent parser and evaluator of the
// query language (see XslPatternQuery.h).
#include "platform/xml/XslPatternQuery.h"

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

// Sets of nodes in document order. Null stands for the virtual root above the top
// of a detached tree, where '/' and '//' start; it never leaves the evaluator.
using NodeSet = std::vector<XmlNode*>;

class Evaluator
{
public:
    explicit Evaluator(XmlNode& context) : m_top(*context.Root()), m_detached(m_top.Type() != NODE_DOCUMENT) {}

    /// The nodes looked at so far: each candidate of a step and each node of a '//' walk.
    std::size_t Visits() const noexcept { return m_visits; }

    NodeSet EvaluateUnion(const std::vector<Path>& paths, XmlNode& context)
    {
        NodeSet result;
        for (const Path& path : paths)
        {
            NodeSet selected = EvaluatePath(path, &context);
            result.insert(result.end(), selected.begin(), selected.end());
        }
        if (paths.size() > 1)
            SortUnique(result);
        result.erase(std::remove(result.begin(), result.end(), nullptr), result.end());
        return result;
    }

private:
    NodeSet EvaluatePath(const Path& path, XmlNode* context)
    {
        NodeSet current{path.absolute ? Root() : context};
        for (const Step& step : path.steps)
        {
            current = Apply(step, current);
            if (current.empty())
                break;
        }
        return current;
    }

    XmlNode* Root() const noexcept { return m_detached ? nullptr : &m_top; }

    NodeSet Apply(const Step& step, const NodeSet& contexts)
    {
        NodeSet bases = step.descendants ? DescendantsOrSelf(contexts) : contexts;
        NodeSet result;
        for (XmlNode* base : bases)
        {
            NodeSet candidates = Candidates(step, base);
            for (const Predicate& predicate : step.predicates)
                candidates = Filter(predicate, candidates);
            result.insert(result.end(), candidates.begin(), candidates.end());
        }
        if (bases.size() > 1)
            SortUnique(result);
        return result;
    }

    NodeSet DescendantsOrSelf(const NodeSet& contexts)
    {
        NodeSet all;
        for (XmlNode* context : contexts)
        {
            NodeSet pending;
            if (context)
            {
                pending.push_back(context);
            }
            else
            {
                all.push_back(nullptr);
                pending.push_back(&m_top);
            }
            while (!pending.empty())
            {
                XmlNode* node = pending.back();
                pending.pop_back();
                ++m_visits;
                all.push_back(node);
                pending.insert(pending.end(), node->Children().rbegin(), node->Children().rend());
            }
        }
        if (contexts.size() > 1)
            SortUnique(all);
        return all;
    }

    /// The children of `base` (the top node for the virtual root), as a child step sees them.
    const std::vector<XmlNode*>& ChildrenOf(XmlNode* base)
    {
        if (base)
            return base->Children();
        if (m_topAsChild.empty())
            m_topAsChild.push_back(&m_top);
        return m_topAsChild;
    }

    NodeSet Candidates(const Step& step, XmlNode* base)
    {
        NodeSet candidates;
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
            const std::vector<XmlNode*>& children = ChildrenOf(base);
            m_visits += children.size();
            for (XmlNode* child : children)
                if (child->Type() == NODE_ELEMENT && (step.anyName || child->Name() == step.name))
                    candidates.push_back(child);
        }
        else if (base)
        {
            m_visits += base->Attributes().size();
            for (XmlNode* attribute : base->Attributes())
                if (!attribute->IsNamespaceDeclaration() && (step.anyName || attribute->Name() == step.name))
                    candidates.push_back(attribute);
        }
        return candidates;
    }

    NodeSet Filter(const Predicate& predicate, const NodeSet& candidates)
    {
        NodeSet kept;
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
    /// is worked out once per query: an absolute path once for all candidates, a
    /// relative one once per node. Nested predicates thus cost the document's size
    /// once per level, not its size to the power of the nesting.
    bool Holds(const Term& term, XmlNode* node)
    {
        const TermAt key{&term, term.path.absolute ? nullptr : node};
        if (const auto known = m_holds.find(key); known != m_holds.end())
            return known->second;
        const bool holds = Evaluate(term, node);
        m_holds.emplace(key, holds); // not earlier: the evaluation may add entries
        return holds;
    }

    bool Evaluate(const Term& term, XmlNode* node)
    {
        NodeSet selected = EvaluatePath(term.path, node);
        if (term.negated)
            return selected.empty();
        if (!term.literal)
            return !selected.empty();
        return std::any_of(selected.begin(), selected.end(), [&](XmlNode* candidate) {
            return (candidate ? candidate : &m_top)->Text() == *term.literal;
        });
    }

    /// Sorts into document order (attributes right after their element) and drops duplicates.
    void SortUnique(NodeSet& nodes)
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
        NodeSet pending{&m_top};
        while (!pending.empty())
        {
            XmlNode* node = pending.back();
            pending.pop_back();
            m_order[node] = next++;
            for (XmlNode* attribute : node->Attributes())
                m_order[attribute] = next++;
            pending.insert(pending.end(), node->Children().rbegin(), node->Children().rend());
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
    NodeSet m_topAsChild;                                    // the virtual root's one child, made on first need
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
