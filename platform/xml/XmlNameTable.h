// XmlNameTable: the qualified names and namespace URIs of one document, each
// kept once.
//
// Every element, attribute and processing instruction of a document points at
// an XmlName: its qualified name as written (an XmlQName, shared by every
// node written with that name) and its namespace URI. Nodes written alike
// thus share one name, a name test of the query evaluator is a comparison of
// XmlQName pointers, and a node holds 8 bytes where it held three texts. The
// texts live in the document's arena (XmlArena) until the document ends; a
// node that moves to another document takes that document's names.
//
// Used by the thread that works on the document.
//
//   const XmlName* name = table.Intern(u"fdt:Unit", u"x-schema:FDTDataTypesSchema.xml");
//   name->Text();                                     // u"fdt:Unit"
//   table.Find(u"fdt:Unit") == name->qname           // true
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

struct XmlName;

/// A qualified name as written, once per document; its text follows the record.
struct XmlQName
{
    XmlQName* nextInSlot; // the table's chain
    XmlName* variants;    // the names written so, one per namespace URI
    std::uint32_t length;
    std::uint32_t colon; // the length of the prefix; kNoColon for a name without one
    std::uint32_t hash;
    bool qualified;   // a valid qualified name (XmlNames::IsQName)
    bool declaration; // "xmlns" or "xmlns:p"

    static constexpr std::uint32_t kNoColon = 0xFFFFFFFFu;

    const char16_t* Chars() const noexcept { return reinterpret_cast<const char16_t*>(this + 1); }
    std::u16string_view Text() const noexcept { return {Chars(), length}; }
    std::u16string_view Prefix() const noexcept
    {
        return colon == kNoColon ? std::u16string_view() : std::u16string_view(Chars(), colon);
    }
    std::u16string_view LocalName() const noexcept
    {
        return colon == kNoColon ? Text() : std::u16string_view(Chars() + colon + 1, length - colon - 1);
    }
};

/// A namespace URI, once per document; its text follows the record.
struct XmlUri
{
    std::size_t length;

    std::u16string_view Text() const noexcept { return {reinterpret_cast<const char16_t*>(this + 1), length}; }
};

/// A qualified name with the namespace URI it stands for.
struct XmlName
{
    const XmlQName* qname;
    const XmlUri* uri; // never null: the empty URI has a record too
    XmlName* nextVariant;

    std::u16string_view Text() const noexcept { return qname->Text(); }
    std::u16string_view Uri() const noexcept { return uri->Text(); }
};

class XmlNameTable
{
public:
    XmlNameTable() = default;
    ~XmlNameTable();
    XmlNameTable(const XmlNameTable&) = delete;
    XmlNameTable& operator=(const XmlNameTable&) = delete;

    /// The name `qname` in the namespace `uri`, made on first use.
    const XmlName* Intern(std::u16string_view qname, std::u16string_view uri);
    /// The kept form of `qname`, made on first use.
    XmlQName& QName(std::u16string_view qname);
    /// `qname` in the namespace `uri`.
    const XmlName* Intern(XmlQName& qname, std::u16string_view uri);
    /// The kept copy of a namespace URI (the same URI is kept once).
    std::u16string_view KeepUri(std::u16string_view uri) { return Uri(uri).Text(); }
    /// The kept copy of `uri`, or `uri` itself when none is kept.
    std::u16string_view FindUri(std::u16string_view uri) const noexcept;
    /// The same name in this table, for a node coming from another document.
    const XmlName* Intern(const XmlName& name) { return Intern(name.qname->Text(), name.Uri()); }
    /// The kept form of `qname`; null when no node of the document was ever written so.
    const XmlQName* Find(std::u16string_view qname) const noexcept;

private:
    static std::uint32_t Hash(std::u16string_view text) noexcept;
    XmlQName* FindQName(std::u16string_view text, std::uint32_t hash) const noexcept;
    XmlQName* AddQName(std::u16string_view text, std::uint32_t hash);
    const XmlUri& Uri(std::u16string_view uri);
    /// `bytes` (aligned to 8) in the table's blocks.
    void* Allocate(std::size_t bytes);

    std::vector<XmlQName*> m_slots; // a power of two, at least the count; chains through nextInSlot
    std::size_t m_count = 0;
    std::vector<const XmlUri*> m_uris; // kept URIs, the empty one first
    std::vector<void*> m_blocks;       // owned (malloc)
    char* m_free = nullptr;            // the unused rest of the last block
    std::size_t m_left = 0;
};
