// The interface, class and category ids: those the frame, the satellite library,
// the services library and the platform's classes fix must read exactly as they
// are published, and no two ids of the platform may be equal (a copied line
// would make one interface answer for another).
#include "platform/fdt/FdtChannelInterfaces.h"
#include "platform/fdt/FdtCommunicationInterfaces.h"
#include "platform/fdt/FdtControlInterfaces.h"
#include "platform/fdt/FdtDtmInterfaces.h"
#include "platform/fdt/FdtFrameInterfaces.h"
#include "platform/fdt/SatelliteInterfaces.h"

#include "platform/com/ClassFactory.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/GlobalInterfaceTable.h"
#include "platform/com/InterfaceProxy.h"
#include "platform/com/Stream.h"
#include "platform/xml/MsXml.h"
#include "platform/xml/XmlValidator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" in upper case, written field by field.
std::string Text(const GUID& id)
{
    // 32 hex digits, 4 hyphens and the terminating null: 32 + 4 + 1 = 37.
    char text[37];
    // Zero padding keeps the width fixed: a Data1 of 0x146 prints as 00000146, as the id of
    // IGlobalInterfaceTable needs. The first three fields print as numbers and the eight bytes of
    // Data4 in memory order, two before the last hyphen and six after it, so the text does not
    // depend on the machine's byte order.
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", id.Data1, id.Data2, id.Data3,
                  id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6],
                  id.Data4[7]);
    return text;
}

// One row of the uniqueness table. The name only labels a failure; the comparison uses the id
// alone.
struct NamedId
{
    const char* name;
    // Bound when the row is made and not copied, so the id must outlive the row.
    const GUID& id;
};

// Each id is turned into text and compared with a literal, so no GUID parsing takes part on the
// expected side. This also catches two ids swapped with each other, say those of IDtmParameter
// (036D147D) and IDtmInformation (036D147F): they would still differ and so pass the uniqueness
// test below.
TEST(FdtInterfaceIds, PublishedIdsReadAsPublished)
{
    struct Row
    {
        const char* name;
        const GUID& id;
        // Must be upper case, with hyphens and without braces, because it is compared character by
        // character with what Text prints.
        const char* text;
    };
    // Take the text of a new row from the publication, not from the declaration it checks, or the
    // row would merely confirm a typing error. Several ids differ in a single digit, such as
    // 036D1480 and 036D1481.
    const Row rows[] = {
        {"IDtm", IID_IDtm, "036D1481-387B-11D4-86E1-00E0987270B9"},
        {"IDtmActiveXInformation", IID_IDtmActiveXInformation, "036D1480-387B-11D4-86E1-00E0987270B9"},
        {"IDtmInformation", IID_IDtmInformation, "036D147F-387B-11D4-86E1-00E0987270B9"},
        {"IDtmParameter", IID_IDtmParameter, "036D147D-387B-11D4-86E1-00E0987270B9"},
        {"IFdtEvents", IID_IFdtEvents, "036D1478-387B-11D4-86E1-00E0987270B9"},
        {"IDtmOnlineParameter", IID_IDtmOnlineParameter, "036D1483-387B-11D4-86E1-00E0987270B9"},
        {"IDTMBaseServices", IID_IDTMBaseServices, "70EBB744-50D3-41DE-A132-2E4A967D6B4A"},
        {"IUIServices", IID_IUIServices, "7ADC007B-5AAB-4478-A51D-CAED3B973C29"},
        {"IFdtContainer", IID_IFdtContainer, "036D1487-387B-11D4-86E1-00E0987270B9"},
        {"IFdtActiveX", IID_IFdtActiveX, "5959F485-2C51-4A55-80A7-DD3C45D8BAF2"},
        {"IFdtDialog", IID_IFdtDialog, "15C19931-6161-11D4-A0A9-005004011A04"},
        {"IFdtTopology", IID_IFdtTopology, "036D147A-387B-11D4-86E1-00E0987270B9"},
        {"IFdtCommunicationEvents", IID_IFdtCommunicationEvents, "036D1485-387B-11D4-86E1-00E0987270B9"},
        {"IFdtCommunicationEvents2", IID_IFdtCommunicationEvents2, "7A0AEF6A-A9E7-4673-8F45-01B8AC28F55D"},
        {"IDtmActiveXControl", IID_IDtmActiveXControl, "036D1486-387B-11D4-86E1-00E0987270B9"},
        {"IUpdateUI", IID_IUpdateUI, "B8464836-297A-4AD8-9862-E5A5B78FBB18"},
        {"IPersistStreamInit", IID_IPersistStreamInit, "7FD52380-4E07-101B-AE2D-08002B2EC713"},
        {"IGlobalInterfaceTable", IID_IGlobalInterfaceTable, "00000146-0000-0000-C000-000000000046"},
        {"CLSID_StdGlobalInterfaceTable", CLSID_StdGlobalInterfaceTable, "00000323-0000-0000-C000-000000000046"},
        {"CLSID_DOMDocument30", CLSID_DOMDocument30, "F5078F32-C551-11D3-89B9-0000F81FE221"},
        {"CLSID_XMLSchemaCache30", CLSID_XMLSchemaCache30, "F5078F34-C551-11D3-89B9-0000F81FE221"},
        {"CATID_FdtDtmFirst", CATID_FdtDtmFirst, "036D1490-387B-11D4-86E1-00E0987270B9"},
        {"CATID_FdtDtmSecond", CATID_FdtDtmSecond, "036D1491-387B-11D4-86E1-00E0987270B9"},
    };
    for (const Row& row : rows)
    {
        // Names the row in a failure message, which would otherwise show just two GUID texts. The
        // check below does not end the test, so one wrong id does not hide later ones.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Text(row.id), row.text);
    }
}

// Covers ids that the table above does not pin, such as IDtmEvents and IFdtChannel. COM picks an
// interface by its id alone, so with two equal ids QueryInterface could hand out a pointer of one
// interface to a caller that uses it as the other.
TEST(FdtInterfaceIds, NoTwoIdsOfThePlatformAreEqual)
{
    // An id takes part only if it is listed here, so a new id needs a row. List it once: a second
    // row for the same id would be compared with the first and fail. All kinds share the list, so
    // a class id equal to an interface id fails too.
    const NamedId ids[] = {
        // COM
        {"IUnknown", IID_IUnknown},
        {"IDispatch", IID_IDispatch},
        {"IClassFactory", IID_IClassFactory},
        {"ISequentialStream", IID_ISequentialStream},
        {"IStream", IID_IStream},
        {"IErrorInfo", IID_IErrorInfo},
        {"ICreateErrorInfo", IID_ICreateErrorInfo},
        {"ISupportErrorInfo", IID_ISupportErrorInfo},
        {"IGlobalInterfaceTable", IID_IGlobalInterfaceTable},
        {"CLSID_StdGlobalInterfaceTable", CLSID_StdGlobalInterfaceTable},
        {"IInterfaceProxyMarker", IID_IInterfaceProxyMarker},
        // XML
        {"IXMLDOMNode", IID_IXMLDOMNode},
        {"IXMLDOMElement", IID_IXMLDOMElement},
        {"IXMLDOMAttribute", IID_IXMLDOMAttribute},
        {"IXMLDOMNodeList", IID_IXMLDOMNodeList},
        {"IXMLDOMNamedNodeMap", IID_IXMLDOMNamedNodeMap},
        {"IXMLDOMSchemaCollection", IID_IXMLDOMSchemaCollection},
        {"IXMLDOMParseError", IID_IXMLDOMParseError},
        {"IXMLDOMDocument", IID_IXMLDOMDocument},
        {"IXMLDOMDocument2", IID_IXMLDOMDocument2},
        {"IXmlDocumentValidator", IID_IXmlDocumentValidator},
        {"CLSID_DOMDocument30", CLSID_DOMDocument30},
        {"CLSID_XMLSchemaCache30", CLSID_XMLSchemaCache30},
        // Business object
        {"IDtm", IID_IDtm},
        {"IDtmActiveXInformation", IID_IDtmActiveXInformation},
        {"IDtmInformation", IID_IDtmInformation},
        {"IDtmParameter", IID_IDtmParameter},
        {"IFdtEvents", IID_IFdtEvents},
        {"IDtmOnlineParameter", IID_IDtmOnlineParameter},
        {"IPersistStreamInit", IID_IPersistStreamInit},
        {"IDTMBaseServices", IID_IDTMBaseServices},
        {"IUIServices", IID_IUIServices},
        // Frame
        {"IFdtContainer", IID_IFdtContainer},
        {"IDtmEvents", IID_IDtmEvents},
        {"IDtmEvents2", IID_IDtmEvents2},
        {"IDtmAuditTrailEvents", IID_IDtmAuditTrailEvents},
        {"IFdtActiveX", IID_IFdtActiveX},
        {"IFdtDialog", IID_IFdtDialog},
        {"IFdtTopology", IID_IFdtTopology},
        {"IFrameScanEvents", IID_IFrameScanEvents},
        {"IFrameViewEvents", IID_IFrameViewEvents},
        // Communication, channel, control
        {"IFdtCommunication", IID_IFdtCommunication},
        {"IFdtCommunicationEvents", IID_IFdtCommunicationEvents},
        {"IFdtCommunicationEvents2", IID_IFdtCommunicationEvents2},
        {"IFdtChannel", IID_IFdtChannel},
        {"IFdtChannelSubTopology", IID_IFdtChannelSubTopology},
        {"IFdtChannelSubTopology2", IID_IFdtChannelSubTopology2},
        {"IFdtChannelScan", IID_IFdtChannelScan},
        {"IFdtFunctionBlockData", IID_IFdtFunctionBlockData},
        {"IChannelConfiguration", IID_IChannelConfiguration},
        {"IDtmActiveXControl", IID_IDtmActiveXControl},
        {"IUpdateUI", IID_IUpdateUI},
        // Satellite and type libraries
        {"IChannelDictionary", IID_IChannelDictionary},
        {"IChannelDictionaryAdmin", IID_IChannelDictionaryAdmin},
        {"CLSID_ChannelDictionary", CLSID_ChannelDictionary},
        {"LIBID_PELVANESATELLITE_01Lib", LIBID_PELVANESATELLITE_01Lib},
        {"LIBID_Fdt100", LIBID_Fdt100},
        {"LIBID_ZandorDTMServicesLib", LIBID_ZandorDTMServicesLib},
        {"CATID_FdtDtmFirst", CATID_FdtDtmFirst},
        {"CATID_FdtDtmSecond", CATID_FdtDtmSecond},
    };
    // The inner loop starts after i, so no id meets itself and each pair is compared once: three
    // rows would give (0,1), (0,2) and (1,2). The loop goes on after a failure, so every clash is
    // reported, with both names and the shared value.
    for (size_t i = 0; i < std::size(ids); ++i)
        for (size_t j = i + 1; j < std::size(ids); ++j)
            EXPECT_FALSE(ids[i].id == ids[j].id)
                << ids[i].name << " and " << ids[j].name << " share " << Text(ids[i].id);
}

} // namespace
