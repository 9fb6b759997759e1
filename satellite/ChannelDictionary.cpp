// The channel dictionary's look-up, count, add and remove-all.
#include "satellite/ChannelDictionary.h"

#include <utility>

// Keeps channels in one vector, reached by name or by position. Item resolves its key through
// Find, which searches linearly for a string and indexes from 1 for an integer. Add replaces the
// channel of a name already present, so names stay unique and positions hold until RemoveAll.
const CChannelDictionary::Entry* CChannelDictionary::Find(const VARIANT& key) const
{
    LONG position = 0;
    switch (key.vt)
    {
    case VT_BSTR:
        for (const Entry& entry : m_entries)
            if (entry.name.view() == BstrView(key.bstrVal))
                return &entry;
        return nullptr;
    case VT_I4: position = key.lVal; break;
    case VT_I2: position = key.iVal; break;
    default: return nullptr;
    }
    // With three entries, 3 yields index 2, while 0 and 4 yield null; a negative is refused before
    // the cast could make it huge.
    if (position < 1 || static_cast<std::size_t>(position) > m_entries.size())
        return nullptr;
    return &m_entries[static_cast<std::size_t>(position) - 1];
}

// Detach passes the temporary pointer's reference to the caller; an unknown key leaves null in
// *item.
HRESULT CChannelDictionary::Item(VARIANT key, IFdtChannel** item)
{
    if (!item)
        return E_POINTER;
    *item = nullptr;
    const Entry* entry = Find(key);
    if (!entry)
        return E_INVALIDARG;
    *item = IFdtChannelPtr(entry->channel).Detach();
    return S_OK;
}

HRESULT CChannelDictionary::Count(LONG* count)
{
    if (!count)
        return E_POINTER;
    *count = static_cast<LONG>(m_entries.size());
    return S_OK;
}

HRESULT CChannelDictionary::Add(BSTR name, IFdtChannel* channel)
{
    if (!channel)
        return E_INVALIDARG;
    IFdtChannelPtr held(channel);
    for (Entry& entry : m_entries)
        if (entry.name.view() == BstrView(name))
        {
            // The old channel is released only after the entry holds the new one.
            std::swap(entry.channel, held);
            return S_OK;
        }
    m_entries.push_back({_bstr_t(name, true), std::move(held)});
    return S_OK;
}

HRESULT CChannelDictionary::RemoveAll()
{
    // A channel's release may call back into the dictionary: it finds it empty.
    std::vector<Entry> removed = std::exchange(m_entries, {});
    // Entries added by such a callback go into m_entries and survive this clear.
    removed.clear();
    return S_OK;
}

void CChannelDictionary::FinalRelease()
{
    (void)RemoveAll();
}
