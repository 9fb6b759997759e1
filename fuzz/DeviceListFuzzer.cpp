// Fuzz target: the device list a frame hands the DTM's channel when it sets
// its children's addresses, loaded with validation against the tests'
// device-list schema.
//
// Promises checked: a text fails to load only with CBaseException and then
// leaves the list empty and without a document; a loaded list's text loads
// again into a list with as many entries.
#include "FuzzSupport.h"

#include "framework/communication/DtmDeviceList.h"
#include "framework/foundation/BaseException.h"
#include "framework/foundation/XMLLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool schemas =
        GetXMLLoader()->AddSchemas(_bstr_t(DTM_FUZZ_COMMUNICATION_FIXTURES), {u"DTMDeviceListSchema.xml"});
    FUZZ_CHECK(schemas, "the device-list schema does not load");

    CDtmDeviceList list;
    list.Load(u"<FDT><DeviceList><Device/></DeviceList></FDT>");
    try
    {
        list.Load(_bstr_t(fuzz::TextOf(data, size)));
    }
    catch (const CBaseException&)
    {
        FUZZ_CHECK(list.GetCount() == 0, "a failed load keeps entries");
        bool noDocument = false;
        try
        {
            list.GetXML();
        }
        catch (const CBaseException&)
        {
            noDocument = true;
        }
        FUZZ_CHECK(noDocument, "a failed load keeps a document");
        return 0;
    }
    const _bstr_t written = list.GetXML();
    CDtmDeviceList again;
    try
    {
        again.Load(written);
    }
    catch (const CBaseException&)
    {
        fuzz::Fail(__FILE__, __LINE__, "a loaded device list's text does not load", written.view());
    }
    FUZZ_CHECK_TEXT(again.GetCount() == list.GetCount(), "the text loads into another list", written.view());
    return 0;
}
