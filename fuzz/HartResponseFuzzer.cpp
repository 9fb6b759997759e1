// Fuzz target: CHartXMLExtractor, the reader of the HART response documents
// the parent channel answers with.
//
// Promises checked: a response fails to load only with 526 and then keeps the
// previous response, whose data and status read as before; the reads of a
// loaded response answer or fail with 545 or the COM conversion error.
#include "FuzzSupport.h"

#include "framework/communication/HART/HartXMLExtractor.h"
#include "framework/foundation/BaseException.h"

#include "platform/com/ComError.h"

#include <optional>

namespace {

constexpr const char16_t* kResponse =
    u"<FDT xmlns='x-schema:FDTHARTCommunicationSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>"
    u"<DataExchangeResponse communicationReference='r'><fdt:CommunicationData byteArray='0A0B'/>"
    u"<Status deviceStatus='64'><CommandResponse value='5'/></Status></DataExchangeResponse></FDT>";

std::optional<HartStatus> StatusOf(CHartXMLExtractor& extractor)
{
    try
    {
        return extractor.GetStatus();
    }
    catch (const CBaseException& e)
    {
        FUZZ_CHECK(e.GetErrorCode() == ERR_MISSING_XML_ATTRIBUTE, "a status fails to read with another error");
    }
    catch (const _com_error&)
    {}
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CHartXMLExtractor extractor;
    extractor.LoadXML(kResponse);
    try
    {
        extractor.LoadXML(_bstr_t(fuzz::TextOf(data, size)));
    }
    catch (const CBaseException& e)
    {
        FUZZ_CHECK(e.GetErrorCode() == ERR_INVALID_XML_FORMAT, "a response fails to load with another error");
        FUZZ_CHECK(extractor.GetResponseData() == _bstr_t(u"0A0B"), "a refused response changes the data");
        FUZZ_CHECK((StatusOf(extractor) == HartStatus{64, HartStatusKind::CommandResponse, 5}),
                   "a refused response changes the status");
        return 0;
    }
    (void)extractor.GetResponseData();
    (void)StatusOf(extractor);
    return 0;
}
