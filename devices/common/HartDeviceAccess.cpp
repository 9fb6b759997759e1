// CHartDeviceAccess: the writes both device kinds share, and their tables.
#include "devices/common/HartDeviceAccess.h"

namespace {

// Ties each shared write to a constant table of HART commands and sends them all down one path. A
// public method picks its request object and lists its attribute texts; Write wraps that list in a
// span and passes it, with this object as the writer, to CWriteEngine::Run. The tables hold
// attribute numbers and no data, so a text reaches its command purely by its position in the list.
// The request objects keep spans over these arrays, which must therefore have static storage.
constexpr WriteCommand kWriteInformation[] = {
    {18, {Attribute(1), Attribute(2), Attribute(3)}},
    {17, {Attribute(4)}},
    {22, {Attribute(5)}},
    {19, {Attribute(6)}},
};
constexpr WriteCommand kSetFixedCurrent[] = {{40, {Attribute(1)}}};
constexpr WriteCommand kTrimCurrentZero[] = {{45, {Attribute(1)}}};
constexpr WriteCommand kTrimCurrentGain[] = {{46, {Attribute(1)}}};
// All parts stay empty, so the assembled text is empty, which passes the check, and the command
// goes out without data.
constexpr WriteCommand kResetDevice[] = {{42}};

} // namespace

namespace DeviceWriteRequests {
// Constant initialisation makes the requests usable from static initialisers in other source
// files, whatever order those run in.
constinit const WriteRequest WriteInformation{kWriteInformation};
constinit const WriteRequest SetFixedCurrent{kSetFixedCurrent};
constinit const WriteRequest TrimCurrentZero{kTrimCurrentZero};
constinit const WriteRequest TrimCurrentGain{kTrimCurrentGain};
constinit const WriteRequest ResetDevice{kResetDevice};
} // namespace DeviceWriteRequests

int CHartDeviceAccess::Write(const WriteRequest& request, const _bstr_t& tag, BYTE address, LONG& reason,
                             _bstr_t& answer, std::initializer_list<std::u16string_view> attributes)
{
    // The span borrows the list's backing array, which lives until the caller's full expression
    // ends; Run must not keep it.
    CWriteEngine::Run(*this, request, tag, address, reason, answer,
                      std::span<const std::u16string_view>(attributes.begin(), attributes.size()));
    // Run swallows every exception, so 0 also covers a refused or failed request; an unchanged
    // reason is what tells the caller.
    return 0;
}

int CHartDeviceAccess::WriteInformation(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer,
                                        const _bstr_t& attribute1, const _bstr_t& attribute2, const _bstr_t& attribute3,
                                        const _bstr_t& attribute4, const _bstr_t& attribute5, const _bstr_t& attribute6)
{
    // The list order must match the table's numbers: attribute4 is Attribute(4), sent by command
    // 17. One malformed text stops all four commands.
    return Write(DeviceWriteRequests::WriteInformation, tag, address, reason, answer,
                 {attribute1.view(), attribute2.view(), attribute3.view(), attribute4.view(), attribute5.view(),
                  attribute6.view()});
}

int CHartDeviceAccess::SetFixedCurrent(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer,
                                       const _bstr_t& attribute1)
{
    return Write(DeviceWriteRequests::SetFixedCurrent, tag, address, reason, answer, {attribute1.view()});
}

int CHartDeviceAccess::TrimCurrentZero(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer,
                                       const _bstr_t& attribute1)
{
    return Write(DeviceWriteRequests::TrimCurrentZero, tag, address, reason, answer, {attribute1.view()});
}

int CHartDeviceAccess::TrimCurrentGain(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer,
                                       const _bstr_t& attribute1)
{
    return Write(DeviceWriteRequests::TrimCurrentGain, tag, address, reason, answer, {attribute1.view()});
}

int CHartDeviceAccess::ResetDevice(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer)
{
    return Write(DeviceWriteRequests::ResetDevice, tag, address, reason, answer, {});
}
