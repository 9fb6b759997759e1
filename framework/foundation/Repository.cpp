// CRepository: named VARIANT values, saved to and merged from a repository block.
#include "framework/foundation/Repository.h"

#include <stdexcept>
#include <utility>

// Keeps copies of values in a map by name and moves them through a stream as a count followed by
// name and value pairs. Load passes each pair through SetItem, so loaded items replace same-named
// ones just as a caller's do. Save and Load must keep the same field order.
void CRepository::SetItem(const _bstr_t& name, const VARIANT& value)
{
    // Copied before the map is touched, so a failed copy leaves the old item and the flag
    // unchanged.
    _variant_t copy(value);
    m_items.insert_or_assign(std::u16string(name.view()), std::move(copy));
    m_dirty = true;
}

_variant_t CRepository::GetItem(const _bstr_t& name) const
{
    const auto found = m_items.find(std::u16string(name.view()));
    if (found == m_items.end())
        throw std::runtime_error("CRepository: Item not found");
    return found->second;
}

void CRepository::Save(CStreamWrapper& stream) const
{
    stream.WriteDWORD(static_cast<DWORD>(m_items.size()));
    for (const auto& [name, value] : m_items)
    {
        stream.WriteString(_bstr_t(std::u16string_view(name)));
        stream.WriteVariant(value);
    }
}

void CRepository::Load(CStreamWrapper& stream)
{
    const DWORD count = stream.ReadDWORD();
    for (DWORD i = 0; i < count; ++i)
    {
        const _bstr_t name = stream.ReadString();
        const _variant_t value = stream.ReadVariant();
        SetItem(name, value);
    }
    // Needed because each SetItem above set the flag; an exception in the loop skips this line.
    m_dirty = false;
}
