// Fuzz target: the bus information a frame's parameter document carries, read
// into the HART and the master/slave-bus forms.
//
// Promises checked: a text fails to parse only with CBaseException and then
// leaves every value and the dirty flag as they were; a parsed object is dirty,
// its element (values escaped) parses into an object with the same values,
// equal to it, and its node is a "BusInformation" element. The HART form keeps
// this also without an address; the master/slave-bus form reads any
// "BusInformation" element as one with an address, so it has no element to
// write for none: without an address (a text without the element) its values
// are all empty.
#include "FuzzSupport.h"

#include "framework/communication/HART/SlaveAddressInfo.h"
#include "framework/communication/Profibus/MasterSlaveBusInfo.h"
#include "framework/foundation/BaseException.h"
#include "framework/foundation/XMLDomCalls.h"

#include <algorithm>
#include <vector>

namespace {

/// The values of either form, in order.
std::vector<_bstr_t> ValuesOf(const CSlaveAddressInfo& object)
{
    return {object.GetSlaveAddressText(), object.GetReadAccess(), object.GetWriteAccess()};
}
std::vector<_bstr_t> ValuesOf(const CMasterSlaveBusInfo& object)
{
    return {object.GetBusAddress(), object.GetBusMasterConfigurationPart(), object.GetReadAccess(),
            object.GetWriteAccess()};
}

/// Whether the form's element reads back: the HART form's always does.
bool ElementReadsBack(const CSlaveAddressInfo& /*object*/)
{
    return true;
}
bool ElementReadsBack(const CMasterSlaveBusInfo& object)
{
    return object.GetBusAddress().length() != 0;
}

template <class Form>
void Check(const _bstr_t& text)
{
    Form object;
    object.Parse(u"<BusInformation><SlaveAddress slaveAddress='1' fdt:readAccess='r' "
                 u"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'/><MasterSlaveBus busAddress='2' "
                 u"busMasterConfigurationPart='p'/></BusInformation>");
    object.ClearDirty();
    const std::vector<_bstr_t> before = ValuesOf(object);
    try
    {
        object.Parse(text);
    }
    catch (const CBaseException&)
    {
        FUZZ_CHECK(ValuesOf(object) == before && !object.IsDirty(), "a failed parse changes the bus information");
        return;
    }
    FUZZ_CHECK(object.IsDirty(), "a parsed bus information is clean");
    if (!ElementReadsBack(object))
    {
        const auto values = ValuesOf(object);
        FUZZ_CHECK(std::all_of(values.begin(), values.end(), [](const _bstr_t& value) { return value.length() == 0; }),
                   "values without an address");
        return;
    }

    const _bstr_t written = object.GetXML();
    Form again;
    try
    {
        again.Parse(written);
    }
    catch (const CBaseException&)
    {
        fuzz::Fail(__FILE__, __LINE__, "a bus information's own element does not parse", written.view());
    }
    FUZZ_CHECK_TEXT(ValuesOf(again) == ValuesOf(object), "the element parses into other values", written.view());
    FUZZ_CHECK(again.IsEqual(object) && object.Clone()->IsEqual(object), "a copy differs");
    FUZZ_CHECK(XMLDomCalls::NodeName(object.GetNode()) == _bstr_t(u"BusInformation"), "the node is another element");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const _bstr_t text(fuzz::TextOf(data, size));
    Check<CSlaveAddressInfo>(text);
    Check<CMasterSlaveBusInfo>(text);
    return 0;
}
