// XmlNameTable: hashing, lookup and keeping of names.
#include "platform/xml/XmlNameTable.h"

#include "platform/xml/XmlNames.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

// Keeps one copy of each qualified name, URI and pairing of the two, so that nodes can share names
// by pointer. A lookup hashes the text, walks the chain of its slot and then the name's list of
// URI variants, adding what is absent. Entries lie in malloc blocks that never move, which keeps
// their addresses valid until the table ends. The blocks are freed without running destructors for
// the entries.
XmlNameTable::~XmlNameTable()
{
    for (void* block : m_blocks)
        std::free(block);
}

std::uint32_t XmlNameTable::Hash(std::u16string_view text) noexcept
{
    // Four code units at a time, each word mixed in by a multiply and a shift.
    auto mix = [](std::uint64_t hash, std::uint64_t word) {
        hash = (hash ^ word) * 0xBF58476D1CE4E5B9u;
        return hash ^ (hash >> 29);
    };
    // The length is part of the seed because the last word is padded with zeros: "a" and "a"
    // followed by a NUL would otherwise mix the same word.
    std::uint64_t hash = 0x9E3779B97F4A7C15u ^ text.size();
    std::size_t at = 0;
    for (; at + 4 <= text.size(); at += 4)
    {
        std::uint64_t word;
        // memcpy reads the word without requiring the text to be aligned for 64 bits.
        std::memcpy(&word, text.data() + at, sizeof word);
        hash = mix(hash, word);
    }
    if (at < text.size())
    {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + at, (text.size() - at) * sizeof(char16_t));
        hash = mix(hash, word);
    }
    // Folds the upper half into the lower, as slots are chosen by the low bits.
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

void* XmlNameTable::Allocate(std::size_t bytes)
{
    // A document has a few dozen names: blocks of 1 KB, larger ones for long names.
    bytes = (bytes + 7) / 8 * 8;
    if (bytes > m_left)
    {
        const std::size_t size = std::max<std::size_t>(1024, bytes);
        // Reserving first means push_back cannot throw after malloc, which would leak the block.
        // What was left of the previous block is not used again.
        m_blocks.reserve(m_blocks.size() + 1);
        void* block = std::malloc(size);
        if (!block)
            throw std::bad_alloc();
        m_blocks.push_back(block);
        m_free = static_cast<char*>(block);
        m_left = size;
    }
    void* memory = m_free;
    m_free += bytes;
    m_left -= bytes;
    return memory;
}

const XmlUri& XmlNameTable::Uri(std::u16string_view uri)
{
    // A document uses a handful of URIs; the latest ones are the likeliest.
    for (auto it = m_uris.rbegin(); it != m_uris.rend(); ++it)
        if ((*it)->Text() == uri)
            return **it;
    m_uris.reserve(m_uris.size() + 1);
    auto* kept = new (Allocate(sizeof(XmlUri) + uri.size() * sizeof(char16_t))) XmlUri{uri.size()};
    // The characters go directly behind the XmlUri header, in the room added to its size above.
    std::copy(uri.begin(), uri.end(), const_cast<char16_t*>(kept->Text().data()));
    m_uris.push_back(kept);
    return *kept;
}

std::u16string_view XmlNameTable::FindUri(std::u16string_view uri) const noexcept
{
    // Returns the kept copy when there is one, so that Intern can match it by address; otherwise
    // the caller's own view comes back.
    for (auto it = m_uris.rbegin(); it != m_uris.rend(); ++it)
        if ((*it)->Text() == uri)
            return (*it)->Text();
    return uri;
}

XmlQName* XmlNameTable::FindQName(std::u16string_view text, std::uint32_t hash) const noexcept
{
    if (m_slots.empty())
        return nullptr;
    for (XmlQName* entry = m_slots[hash & (m_slots.size() - 1)]; entry; entry = entry->nextInSlot)
        if (entry->hash == hash && entry->Text() == text)
            return entry;
    return nullptr;
}

XmlQName* XmlNameTable::AddQName(std::u16string_view text, std::uint32_t hash)
{
    // Grows at more than two names per slot: from none to 16 slots, then to 32 when the 33rd name
    // arrives. The count stays a power of two, which the masks with size - 1 rely on.
    if (m_count + 1 > 2 * m_slots.size())
    {
        std::vector<XmlQName*> slots(std::max<std::size_t>(16, m_slots.size() * 2), nullptr);
        for (XmlQName* head : m_slots)
            while (head)
            {
                XmlQName* next = head->nextInSlot;
                // Entries are relinked using their stored hash and are not moved, so pointers to
                // them stay valid.
                XmlQName*& slot = slots[head->hash & (slots.size() - 1)];
                head->nextInSlot = slot;
                slot = head;
                head = next;
            }
        m_slots.swap(slots);
    }
    const std::size_t colon = text.find(u':');
    // The slot's head is read after any growth, since a new slot count can change the slot.
    auto* entry = new (Allocate(sizeof(XmlQName) + text.size() * sizeof(char16_t)))
        XmlQName{m_slots[hash & (m_slots.size() - 1)],
                 nullptr,
                 static_cast<std::uint32_t>(text.size()),
                 colon == std::u16string_view::npos ? XmlQName::kNoColon : static_cast<std::uint32_t>(colon),
                 hash,
                 XmlNames::IsQName(text),
                 XmlNames::IsNamespaceDeclaration(text)};
    std::copy(text.begin(), text.end(), const_cast<char16_t*>(entry->Chars()));
    m_slots[hash & (m_slots.size() - 1)] = entry;
    ++m_count;
    return entry;
}

XmlQName& XmlNameTable::QName(std::u16string_view qname)
{
    const std::uint64_t hash = Hash(qname);
    XmlQName* entry = FindQName(qname, hash);
    return entry ? *entry : *AddQName(qname, hash);
}

const XmlName* XmlNameTable::Intern(XmlQName& qname, std::u16string_view uri)
{
    for (XmlName* variant = qname.variants; variant; variant = variant->nextVariant)
    {
        const std::u16string_view known = variant->Uri();
        // Comparing addresses first spares a character comparison when the URI is already the
        // table's own copy.
        if ((known.data() == uri.data() && known.size() == uri.size()) || known == uri)
            return variant;
    }
    // A new pairing goes to the front of the variants. Equal name and URI give the same pointer
    // every time within one table.
    auto* name = new (Allocate(sizeof(XmlName))) XmlName{&qname, &Uri(uri), qname.variants};
    qname.variants = name;
    return name;
}

const XmlName* XmlNameTable::Intern(std::u16string_view qname, std::u16string_view uri)
{
    return Intern(QName(qname), uri);
}

const XmlQName* XmlNameTable::Find(std::u16string_view qname) const noexcept
{
    return FindQName(qname, Hash(qname));
}
