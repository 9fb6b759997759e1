// CHartDeviceAccess: the writes both device kinds share, and their tables.
#include "devices/transmitter/HartDeviceAccess.h"

namespace {

// Attributes 1 to 3 share one command, while 4, 5 and 6 have a command each, so the four rows
// cover the six texts once each. The rows follow attribute order, which is why 18 stands before 17
// and 22 before 19.
constexpr WriteCommand kWriteInformation[] = {
    {18, {Attribute(1), Attribute(2), Attribute(3)}},
    {17, {Attribute(4)}},
    {22, {Attribute(5)}},
    {19, {Attribute(6)}},
};

} // namespace

namespace DeviceWriteRequests {
// constinit makes the compiler reject any initialisation at run time, so code running during
// start-up cannot meet this request half built.
constinit const WriteRequest WriteInformation{kWriteInformation};
} // namespace DeviceWriteRequests

int CHartDeviceAccess::Write(const WriteRequest& request, const _bstr_t& tag, BYTE address, LONG& reason,
                             _bstr_t& answer, std::initializer_list<std::u16string_view> attributes)
{
    // The span covers the caller's list without copying it, so the texts need to live only until
    // Run returns.
    CWriteEngine::Run(*this, request, tag, address, reason, answer,
                      std::span<const std::u16string_view>(attributes.begin(), attributes.size()));
    return 0;
}

int CHartDeviceAccess::WriteInformation(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer,
                                        const _bstr_t& attribute1, const _bstr_t& attribute2, const _bstr_t& attribute3,
                                        const _bstr_t& attribute4, const _bstr_t& attribute5, const _bstr_t& attribute6)
{
    return Write(DeviceWriteRequests::WriteInformation, tag, address, reason, answer,
                 {attribute1.view(), attribute2.view(), attribute3.view(), attribute4.view(), attribute5.view(),
                  attribute6.view()});
}
