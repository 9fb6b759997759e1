// XdrContentModel: particles to automaton (one fragment per particle, joined
// by epsilon moves), and the walk of a child sequence through it.
#include "platform/xml/XdrContentModel.h"

#include "platform/xml/XmlNode.h"

#include <algorithm>

// Turns a tree of particles into a state graph once, in the constructor, then tests child
// sequences by following all possible states side by side, so no backtracking is needed. Build and
// BuildOnce recurse through the tree and link fragments by state index; Match widens its current
// set with Close before each step and asks Expected for the names when it fails. Matching changes
// no member, and elements are compared by local name and namespace URI, never by prefix.
bool XdrName::Matches(const XmlNode& node) const
{
    return node.LocalName() == local && node.NamespaceUri() == uri;
}

// A single state that is both start and accept admits only an empty child list; a first child
// fails at index 0.
XdrContentModel::XdrContentModel()
{
    m_start = NewState();
    m_accept = m_start;
}

XdrContentModel::XdrContentModel(const XdrParticle& root)
{
    // The root's own optional and repeated flags are not applied; only nested particles go through
    // Build.
    Fragment whole = BuildOnce(root);
    m_start = whole.start;
    m_accept = whole.end;
}

std::size_t XdrContentModel::NewState()
{
    m_states.emplace_back();
    return m_states.size() - 1;
}

XdrContentModel::Fragment XdrContentModel::Build(const XdrParticle& particle, bool withOccurrence)
{
    Fragment once = BuildOnce(particle);
    if (!withOccurrence || (!particle.optional && !particle.repeated))
        return once;
    // Optional adds a bypass and repeated a loop back: optional alone gives 0 or 1, repeated alone
    // 1 or more, both together 0 or more.
    Fragment wrapped{NewState(), NewState()};
    m_states[wrapped.start].epsilon.push_back(once.start);
    m_states[once.end].epsilon.push_back(wrapped.end);
    if (particle.optional)
        m_states[wrapped.start].epsilon.push_back(wrapped.end);
    if (particle.repeated)
        m_states[once.end].epsilon.push_back(once.start);
    return wrapped;
}

XdrContentModel::Fragment XdrContentModel::BuildOnce(const XdrParticle& particle)
{
    Fragment fragment{NewState(), NewState()};
    if (!particle.isGroup)
    {
        m_labels.push_back(particle.name);
        m_states[fragment.start].label = m_labels.size() - 1;
        m_states[fragment.start].target = fragment.end;
        return fragment;
    }
    switch (particle.order)
    {
    case XdrOrder::Seq:
    {
        std::size_t last = fragment.start;
        for (const XdrParticle& child : particle.children)
        {
            Fragment part = Build(child, true);
            m_states[last].epsilon.push_back(part.start);
            last = part.end;
        }
        m_states[last].epsilon.push_back(fragment.end);
        break;
    }
    case XdrOrder::One:
        // Without this edge an empty choice could never reach its end, and even an empty child
        // list would fail.
        if (particle.children.empty())
            m_states[fragment.start].epsilon.push_back(fragment.end);
        for (const XdrParticle& child : particle.children)
        {
            Fragment part = Build(child, true);
            m_states[fragment.start].epsilon.push_back(part.start);
            m_states[part.end].epsilon.push_back(fragment.end);
        }
        break;
    case XdrOrder::Many:
        // Any of the particles, any number of times: each one leads back to the start.
        m_states[fragment.start].epsilon.push_back(fragment.end);
        for (const XdrParticle& child : particle.children)
        {
            // The loop already allows each child zero or more times, so its own flags would add
            // nothing.
            Fragment part = Build(child, false);
            m_states[fragment.start].epsilon.push_back(part.start);
            m_states[part.end].epsilon.push_back(fragment.start);
        }
        break;
    }
    return fragment;
}

bool XdrContentModel::Names(const XmlNode& element) const
{
    return std::any_of(m_labels.begin(), m_labels.end(),
                       [&element](const XdrName& name) { return name.Matches(element); });
}

void XdrContentModel::Close(std::vector<std::size_t>& states) const
{
    std::vector<bool> seen(m_states.size(), false);
    for (std::size_t state : states)
        seen[state] = true;
    // The list grows while it is walked, so it is indexed rather than iterated. The seen flags
    // also end epsilon cycles, which arise when a repeated particle can match nothing.
    for (std::size_t i = 0; i < states.size(); ++i)
        for (std::size_t next : m_states[states[i]].epsilon)
            if (!seen[next])
            {
                seen[next] = true;
                states.push_back(next);
            }
}

std::vector<std::u16string> XdrContentModel::Expected(const std::vector<std::size_t>& states) const
{
    std::vector<std::u16string> names;
    std::vector<std::size_t> ordered(states);
    // State numbers rise as particles are built, so sorting lists the names in the order of the
    // particle tree.
    std::sort(ordered.begin(), ordered.end());
    for (std::size_t state : ordered)
    {
        std::size_t label = m_states[state].label;
        if (label == kNoLabel)
            continue;
        const std::u16string& written = m_labels[label].written;
        if (std::find(names.begin(), names.end(), written) == names.end())
            names.push_back(written);
    }
    return names;
}

bool XdrContentModel::Match(const std::vector<const XmlNode*>& children, Mismatch& mismatch) const
{
    std::vector<std::size_t> current{m_start};
    Close(current);
    std::vector<bool> taken(m_states.size(), false);
    for (std::size_t index = 0; index < children.size(); ++index)
    {
        std::vector<std::size_t> next;
        for (std::size_t state : current)
        {
            const State& from = m_states[state];
            if (from.label != kNoLabel && m_labels[from.label].Matches(*children[index]) && !taken[from.target])
            {
                taken[from.target] = true;
                next.push_back(from.target);
            }
        }
        // For a sequence of a and optional b, the children a, c stop here with index 1 and b
        // expected.
        if (next.empty())
        {
            mismatch.index = index;
            mismatch.expected = Expected(current);
            return false;
        }
        for (std::size_t state : next)
            taken[state] = false;
        Close(next);
        current = std::move(next);
    }
    if (std::find(current.begin(), current.end(), m_accept) != current.end())
        return true;
    // The children ran out early: for a then a required b, a lone a gives index 1, one past the
    // last child, and expects b.
    mismatch.index = children.size();
    mismatch.expected = Expected(current);
    return false;
}
