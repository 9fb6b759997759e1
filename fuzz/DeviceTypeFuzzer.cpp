// Fuzz target: CDeviceType, the device-type text a frame hands a DTM when it
// creates it, read and then questioned through every getter.
//
// Promises checked: a text fails to load only with CBaseException and then
// leaves the object as it was; every getter of a loaded device type answers
// or fails with the framework's exceptions; the element's text loads into a
// new device type that writes the same text and equals the first.
#include "FuzzSupport.h"

#include "framework/documents/DeviceType.h"
#include "framework/foundation/BaseException.h"
#include "framework/foundation/XMLLoader.h"

#include "platform/com/ComError.h"

#include <stdexcept>

namespace {

/// Runs a getter; its documented failures are answers too.
template <class Call>
void Ask(Call call)
{
    try
    {
        (void)call();
    }
    catch (const CBaseException&)
    {}
    catch (const _com_error&)
    {}
    catch (const std::exception&)
    {}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool schemas = GetXMLLoader()->AddSchemas(_bstr_t(DTM_FUZZ_DOCUMENTS_FIXTURES "/protocols"),
                                                           {u"FDTDataTypesSchema.xml", u"DTMProtocolsSchema.xml"});
    FUZZ_CHECK(schemas, "the protocols schemas do not load");

    const _bstr_t text(fuzz::TextOf(data, size));
    CDeviceType deviceType;
    try
    {
        deviceType.LoadFromXML(text);
    }
    catch (const CBaseException&)
    {
        FUZZ_CHECK(!deviceType.GetElement() && deviceType.IsDirty(), "a failed load changes the device type");
        return 0;
    }
    FUZZ_CHECK(deviceType.GetElement() && !deviceType.IsDirty(), "a loaded device type is unbound or dirty");

    const _bstr_t written = deviceType.WriteToXML();
    CDeviceType again;
    try
    {
        again.LoadFromXML(written);
    }
    catch (const CBaseException&)
    {
        fuzz::Fail(__FILE__, __LINE__, "a device type's text does not load", written.view());
    }
    FUZZ_CHECK_TEXT(again.WriteToXML() == written, "a device type's text loads as another text", written.view());
    FUZZ_CHECK(deviceType.IsEqual(again), "a device type differs from its own text loaded");

    Ask([&] { return deviceType.GetVerInfo_Date(false); });
    Ask([&] { return deviceType.GetVerInfo_Date(true); });
    Ask([&] { return deviceType.GetVerInfo_Version(); });
    Ask([&] { return deviceType.GetVerInfo_Name(); });
    Ask([&] { return deviceType.GetVerInfo_Vendor(); });
    Ask([&] { return deviceType.GetDeviceTypeInformation(); });
    Ask([&] { return deviceType.GetSubDeviceType(); });
    Ask([&] { return deviceType.GetManufacturerId(); });
    Ask([&] { return deviceType.GetDeviceTypeId(); });
    Ask([&] { return deviceType.GetDeviceTypeInformationPath(); });
    Ask([&] { return deviceType.GetDtmDevTypeID(); });
    Ask([&] { return deviceType.GetDtmDevTypeIDVersion(); });
    Ask([&] { return deviceType.GetCurrentDataSetFormat(); });
    for (int state = 0; state <= 3; ++state)
    {
        Ask([&] { return deviceType.GetDeviceIcon(static_cast<FdtDeviceGraphicState>(state)); });
        Ask([&] { return deviceType.GetDeviceBitmap(static_cast<FdtDeviceGraphicState>(state)); });
    }
    for (int classification = 0; classification <= 4; ++classification)
        for (ULONG language : {0u, 1031u, 1033u})
            Ask([&] {
                DtmDocumentLocation kind = DtmDocumentLocation::File;
                _bstr_t label, location, parameters;
                return deviceType.GetDtmDocument(static_cast<FdtDocumentType>(classification), language, kind, label,
                                                 location, parameters);
            });
    Ask([&] { return deviceType.ExtractSupportedProtocols(); });
    Ask([&] { return deviceType.ExtractRequiredProtocols(); });
    return 0;
}
