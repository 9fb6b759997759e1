// The interface ids of the FDT interfaces, the business object's user-interface
// services and the control's update interface, all in one place.
//
// Ids the FDT frame, the satellite library and the user-interface services fix
// are written as they stand; the ones nobody fixes (the frame's event
// interfaces, the parent's IFdtCommunication, the channel interfaces, the
// satellite's channel dictionary and the type libraries) were generated once
// and must never change. IDTMCore has no id here: each model library declares
// its own with DTM_DECLARE_INTERFACE_ID.
//
//   if (riid == IID_IFdtContainer) ...;
//   frame->QueryInterface(uuidof<IDtmEvents>(), &events);
#pragma once

#include "platform/com/ComTypes.h"

// Business object (dual interfaces of the FDT type library and the services of its user interface).
struct IDtm;
struct IDtmActiveXInformation;
struct IDtmInformation;
struct IDtmParameter;
struct IFdtEvents;
struct IDtmOnlineParameter;
struct IPersistStreamInit;
struct IDTMBaseServices;
struct IUIServices;

// Frame application.
struct IFdtContainer;
struct IDtmEvents;
struct IDtmEvents2;
struct IDtmAuditTrailEvents;
struct IFdtActiveX;
struct IFdtDialog;
struct IFdtTopology;
struct IFrameScanEvents;
struct IFrameViewEvents;

// Communication between a DTM and its parent channel.
struct IFdtCommunication;
struct IFdtCommunicationEvents;
struct IFdtCommunicationEvents2;

// A DTM's own channel.
struct IFdtChannel;
struct IFdtChannelSubTopology;
struct IFdtChannelSubTopology2;
struct IFdtChannelScan;
struct IFdtFunctionBlockData;
struct IChannelConfiguration;

// User-interface control.
struct IDtmActiveXControl;
struct IUpdateUI;

// The satellite library's channel dictionary.
struct IChannelDictionary;
struct IChannelDictionaryAdmin;

// Fixed by the FDT type library.
DTM_DECLARE_INTERFACE_ID(IDtm, "036D1481-387B-11D4-86E1-00E0987270B9")
DTM_DECLARE_INTERFACE_ID(IDtmActiveXInformation, "036D1480-387B-11D4-86E1-00E0987270B9")
DTM_DECLARE_INTERFACE_ID(IDtmInformation, "036D147F-387B-11D4-86E1-00E0987270B9")
DTM_DECLARE_INTERFACE_ID(IDtmParameter, "036D147D-387B-11D4-86E1-00E0987270B9")
DTM_DECLARE_INTERFACE_ID(IFdtEvents, "036D1478-387B-11D4-86E1-00E0987270B9")
DTM_DECLARE_INTERFACE_ID(IDtmOnlineParameter, "036D1483-387B-11D4-86E1-00E0987270B9")
DTM_DECLARE_INTERFACE_ID(IFdtContainer, "036D1487-387B-11D4-86E1-00E0987270B9")
DTM_DECLARE_INTERFACE_ID(IFdtTopology, "036D147A-387B-11D4-86E1-00E0987270B9")
DTM_DECLARE_INTERFACE_ID(IFdtActiveX, "5959F485-2C51-4A55-80A7-DD3C45D8BAF2")
DTM_DECLARE_INTERFACE_ID(IFdtDialog, "15C19931-6161-11D4-A0A9-005004011A04")
DTM_DECLARE_INTERFACE_ID(IFdtCommunicationEvents, "036D1485-387B-11D4-86E1-00E0987270B9")
DTM_DECLARE_INTERFACE_ID(IFdtCommunicationEvents2, "7A0AEF6A-A9E7-4673-8F45-01B8AC28F55D")
DTM_DECLARE_INTERFACE_ID(IDtmActiveXControl, "036D1486-387B-11D4-86E1-00E0987270B9")

// Fixed by the satellite library and the user-interface services library.
DTM_DECLARE_INTERFACE_ID(IDTMBaseServices, "70EBB744-50D3-41DE-A132-2E4A967D6B4A")
DTM_DECLARE_INTERFACE_ID(IUpdateUI, "B8464836-297A-4AD8-9862-E5A5B78FBB18")
DTM_DECLARE_INTERFACE_ID(IUIServices, "7ADC007B-5AAB-4478-A51D-CAED3B973C29")

// The well-known id of the standard persistence interface.
DTM_DECLARE_INTERFACE_ID(IPersistStreamInit, "7FD52380-4E07-101B-AE2D-08002B2EC713")

/// The two FDT component categories every DTM business-object class registers as implemented.
inline constexpr GUID CATID_FdtDtmFirst = MakeGuid("036D1490-387B-11D4-86E1-00E0987270B9");
inline constexpr GUID CATID_FdtDtmSecond = MakeGuid("036D1491-387B-11D4-86E1-00E0987270B9");

// Generated once for this system.
DTM_DECLARE_INTERFACE_ID(IDtmEvents, "203D127D-B0D4-41B4-9B31-38ECC5554A55")
DTM_DECLARE_INTERFACE_ID(IDtmEvents2, "6A79F345-67C3-4EB4-9E4A-C68E0FCD0ECD")
DTM_DECLARE_INTERFACE_ID(IDtmAuditTrailEvents, "FFEE0F29-786F-4499-B44B-A3FA4DC7502B")
DTM_DECLARE_INTERFACE_ID(IFrameScanEvents, "45D8896A-2E25-4174-A685-865B149E90A9")
DTM_DECLARE_INTERFACE_ID(IFrameViewEvents, "31787834-5B05-4E26-94AB-21B1DF35FB88")
DTM_DECLARE_INTERFACE_ID(IFdtCommunication, "4802CEA4-7579-424A-A228-D6219AD78611")
DTM_DECLARE_INTERFACE_ID(IFdtChannelSubTopology, "CEC392E4-2621-4F3A-8319-33B1716764E0")
DTM_DECLARE_INTERFACE_ID(IFdtChannelSubTopology2, "0FCA1E8F-D3DF-45D2-A1BF-9F90FF973A84")
DTM_DECLARE_INTERFACE_ID(IFdtChannelScan, "91C0DF8E-2E28-489D-A7AC-E42FE06E4419")
DTM_DECLARE_INTERFACE_ID(IFdtFunctionBlockData, "5D02EC68-6F73-4119-930A-A73879BDD5CC")
DTM_DECLARE_INTERFACE_ID(IChannelConfiguration, "D4526E07-B4E7-4550-96B1-913E60989952")
DTM_DECLARE_INTERFACE_ID(IFdtChannel, "0813203A-75A0-4101-A689-D3B264343C19")
DTM_DECLARE_INTERFACE_ID(IChannelDictionary, "A72046F9-57A4-495B-8B51-0D8FF51D5F36")
DTM_DECLARE_INTERFACE_ID(IChannelDictionaryAdmin, "B2521987-D0F3-42CF-806A-9A60AAFE7F04")

/// The satellite's channel dictionary class (PelvaneSatellite_01.ChannelDictionary).
inline constexpr CLSID CLSID_ChannelDictionary = MakeGuid("D1F401E9-DB44-4CFF-B1BA-011CBC890104");
/// The satellite's type library PELVANESATELLITE_01Lib, version 1.0.
inline constexpr GUID LIBID_PELVANESATELLITE_01Lib = MakeGuid("E664FF54-9619-4D02-B8F2-BBAC5EB0134E");

/// The FDT type library that serves the dispatch part of the FDT interfaces (version 1.20100).
inline constexpr GUID LIBID_Fdt100 = MakeGuid("ED58D306-C1B9-4F4C-AFF8-1DE3394C2E38");
/// The type library of IUIServices (version 1.0).
inline constexpr GUID LIBID_ZandorDTMServicesLib = MakeGuid("365D3579-FDCD-4202-9779-4C83D2A8DAD1");
