// CReadEngine: a group's values taken from its responses, and its answer.
#include "devices/common/ReadEngine.h"

#include "framework/documents/ViewDataDocument.h"

#include "framework/foundation/BinaryData.h"
#include "framework/foundation/Conversions.h"

#include <stdexcept>

namespace {

/// The text of `value` from one exchange. A typed value needs all of its bytes: a
/// shorter response would otherwise read as a number padded with zeros.
_bstr_t Convert(const ReadValue& value, const CBinaryData& data, const _bstr_t& response, const HartStatus& status)
{
    const DWORD offset = value.offset;
    const DWORD width = static_cast<DWORD>(ReadValueWidth(value.kind));
    // The offset is tested first because the sizes are unsigned and the subtraction would wrap.
    // With 8 bytes, a Float at offset 5 has only 3 left, fewer than 4, and throws. Hex and Status
    // have width 0 and skip the test.
    if (width != 0 && (offset >= data.GetSize() || data.GetSize() - offset < width))
        throw std::out_of_range("Response data too short for a value");
    switch (value.kind)
    {
    case ReadValueKind::Byte: return CConversions::int_to_string(data.ReadByte(offset));
    case ReadValueKind::Word: return CConversions::int_to_string(data.ReadWord(offset));
    case ReadValueKind::Number24:
        // The first byte is the highest: 01 02 03 gives 65536 + 512 + 3 = 66051. The largest
        // result, 16777215, fits an int.
        return CConversions::int_to_string(data.ReadByte(offset) << 16 | data.ReadByte(offset + 1) << 8 |
                                           data.ReadByte(offset + 2));
    case ReadValueKind::Float: return CConversions::double_to_string(static_cast<double>(data.ReadFloat(offset)));
    case ReadValueKind::Hex: return response;
    case ReadValueKind::Status: return CConversions::int_to_string(status.deviceStatus);
    }
    // Reached only by a kind outside the enumeration, whose width of 0 let it past the length
    // test.
    throw std::logic_error("Unknown kind of read value");
}

} // namespace

// The group is held by reference and must outlive the engine. The texts get their full size here
// because TakeValues assigns by position.
CReadEngine::CReadEngine(const ReadGroup& group) : m_group(group), m_texts(group.values.size()) {}

void CReadEngine::TakeValues(size_t index, const _bstr_t& response, const HartStatus& status)
{
    CBinaryData data;
    data.AssignFromText(response, false);
    data.SetByteOrder(1);
    // The whole table is scanned because one response can feed several values, and they need not
    // be adjacent.
    for (size_t position = 0; position < m_group.values.size(); ++position)
    {
        const ReadValue& value = m_group.values[position];
        if (value.command == index)
            m_texts[position] = Convert(value, data, response, status);
    }
}

_bstr_t CReadEngine::BuildAnswer() const
{
    CViewDataDocument document;
    const _bstr_t noUnit(u"");
    // A value whose command index was never passed to TakeValues still gets an element, with a
    // default-constructed text.
    for (size_t position = 0; position < m_group.values.size(); ++position)
        document.AddControlData(_bstr_t(m_group.values[position].tag), m_texts[position], noUnit, true, false);
    return document.GetXML();
}
