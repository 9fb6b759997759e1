// The write engine's check over the device part's request tables.
#include "tests/ui/transmitter/WriteEngineCheck.h"

#include "devices/transmitter/TransmitterHartAccess.h"
#include "devices/common/WriteEngine.h"

#include <string_view>
#include <vector>

// Turns the strings into views and has the write engine assemble them against the request's table;
// the answer is only whether a result came back.
bool PassesWriteEngineCheck(int request, std::span<const std::u16string> attributes)
{
    const std::vector<std::u16string_view> texts(attributes.begin(), attributes.end());
    return CWriteEngine::Assemble(TransmitterWriteRequestTable(static_cast<TransmitterWriteRequest>(request)), texts)
        .has_value();
}
