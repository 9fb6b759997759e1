// XmlNodeList: a list of nodes, either the live children of a node
// (childNodes) or a fixed snapshot (the result of selectNodes).
//
// A snapshot holds its nodes, so removing them from their tree while walking
// the list is safe. Both kinds keep a cursor for nextNode/reset. A live list
// remembers the last child it reached and the length, for as long as its
// parent's document keeps the same structure stamp, so walking it by index
// costs one step per item.
//
//   IXMLDOMNodeList* list = XmlNodeList::Snapshot(nodes);   // one reference
#pragma once

#include "platform/xml/MsXml.h"
#include "platform/com/RefCountedObject.h"
#include "platform/xml/XmlNode.h"

#include <cstdint>
#include <vector>

class XmlNodeList final : public CRefCountedObject<IXMLDOMNodeList>
{
public:
    /// The children of `parent` as they are at each call.
    static IXMLDOMNodeList* Live(XmlNode& parent);
    /// A fixed list of `nodes`.
    static IXMLDOMNodeList* Snapshot(const std::vector<XmlNode*>& nodes);

    HRESULT get_length(LONG* length) override;
    HRESULT get_item(LONG index, IXMLDOMNode** item) override;
    HRESULT nextNode(IXMLDOMNode** next) override;
    HRESULT reset() override;

private:
    XmlNodeList() = default;

    std::size_t Count() const noexcept;
    XmlNode* At(std::size_t index) const noexcept;
    /// Forgets what a live list remembers when the structure changed since.
    void Revalidate() const noexcept;

    XmlRef<XmlNode> m_parent;             // live lists: whose children are listed
    std::vector<XmlRef<XmlNode>> m_nodes; // snapshots
    std::size_t m_next = 0;               // the item nextNode gives next

    // What a live list remembers, valid while its parent's document has this stamp.
    mutable std::uint64_t m_stamp = 0;
    mutable std::size_t m_count = 0; // the length, when m_counted
    mutable bool m_counted = false;
    mutable std::size_t m_index = 0;      // the index of m_reached
    mutable XmlNode* m_reached = nullptr; // a child reached, or null
};
