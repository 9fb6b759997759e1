// XdrContentModel: the element content of an XDR ElementType (its `element`
// and `group` particles under seq, one or many), compiled once into a small
// automaton that checks a sequence of child elements.
//
// A particle is an element name or a group, each with minOccurs 0 or 1 and
// maxOccurs 1 or "*". "seq" keeps the order, "one" takes exactly one
// alternative, "many" takes any of its particles in any order and any number
// (their own occurrences do not count there). A mismatch tells which child
// broke the model, or that the children ended too early, and what the model
// expected at that point.
//
//   XdrContentModel model(rootGroup);
//   XdrContentModel::Mismatch mismatch;
//   if (!model.Match(namedChildren, mismatch)) ... mismatch.index, mismatch.expected ...
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class XmlNode;

/// A declaration an XDR schema refers to: the namespace URI it lives in and its local name.
struct XdrName
{
    std::u16string uri;
    std::u16string local;
    /// The reference as the schema writes it ("t:Item"), for messages.
    std::u16string written;

    /// True for an element or attribute node of this namespace and local name.
    bool Matches(const XmlNode& node) const;
};

enum class XdrOrder
{
    Seq,
    One,
    Many
};

/// An `element` (a name) or a `group` (an order over nested particles), with its occurrence.
struct XdrParticle
{
    bool isGroup = false;
    XdrName name;                      // element only
    XdrOrder order = XdrOrder::Seq;    // group only
    std::vector<XdrParticle> children; // group only
    bool optional = false;             // minOccurs 0
    bool repeated = false;             // maxOccurs "*"
};

class XdrContentModel
{
public:
    struct Mismatch
    {
        /// The child that does not fit; the number of children when they ended too early.
        std::size_t index = 0;
        /// What the model would have taken there (as the schema writes the names); empty
        /// when it takes nothing more.
        std::vector<std::u16string> expected;
    };

    /// A model that names nothing and takes no children.
    XdrContentModel();
    /// The model of the group `root` (its own occurrence is ignored: it stands once).
    explicit XdrContentModel(const XdrParticle& root);

    /// True when some particle names `element`.
    bool Names(const XmlNode& element) const;
    /// True when `children` (in order; children the model does not name left out by the
    /// caller) fit the model; otherwise `mismatch` says where and what was expected.
    bool Match(const std::vector<const XmlNode*>& children, Mismatch& mismatch) const;

private:
    // A state of the automaton: epsilon moves, and at most one move over an element name.
    struct State
    {
        std::vector<std::size_t> epsilon;
        std::size_t label = kNoLabel; // index into m_labels
        std::size_t target = 0;       // where the labelled move leads
    };
    struct Fragment
    {
        std::size_t start;
        std::size_t end;
    };
    static constexpr std::size_t kNoLabel = static_cast<std::size_t>(-1);

    std::size_t NewState();
    /// The particle with its occurrence (or, inside "many", without it).
    Fragment Build(const XdrParticle& particle, bool withOccurrence);
    /// The particle standing exactly once.
    Fragment BuildOnce(const XdrParticle& particle);
    /// `states` grown by every state reachable through epsilon moves.
    void Close(std::vector<std::size_t>& states) const;
    std::vector<std::u16string> Expected(const std::vector<std::size_t>& states) const;

    std::vector<State> m_states;
    std::vector<XdrName> m_labels;
    std::size_t m_start = 0;
    std::size_t m_accept = 0;
};
