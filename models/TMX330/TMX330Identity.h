// The identity of the TMX330 transmitter library. Its GUIDs are its own, chosen
// once: never change them, frames and stored projects know the library by them.
//
// Only the library's own sources (and the tests) include this header.
#pragma once

#include "devices/common/ModelIdentity.h"

inline constexpr ModelIdentity kTMX330Identity{
    .moduleName = u"TMX330",
    .progId = u"TMX330.DTMCore.1",
    .versionIndependentProgId = u"TMX330.DTMCore",
    .typeLibraryName = u"TMX330Lib",
    .typeLibraryHelpString = u"TMX330 1.0 Type Library",
    .appIdName = u"TMX330",
    .appIdModuleKey = u"TMX330.DLL",
    .string100 = u"TMX330",
    .dtmName = u"TMX330 DTM",
    .dtmVersion = u"1.03",
    .dtmDate = u"2017-02-13",
    .deviceTypeName = u"TMX330",
    .deviceTypeVersion = u"1.00",
    .deviceTypeDate = u"2016-03-14",
    .userInterfaceProgId = u"PrjTMX330DTM.UserCntrl",
    .classId = MakeGuid("EEA067D7-53EF-4838-AF72-E0452074A42A"),
    .libraryId = MakeGuid("7A1F8895-A7EE-4772-9653-C432B4516F7B"),
    .coreInterfaceId = MakeGuid("8CCC33DD-C067-4E43-9BEA-08A9AEA0BAFB"),
    .appId = MakeGuid("7A7094BB-F285-4164-A30A-28B5104B3C84"),
};

/// The text of the IDTMCore id, for DTM_DECLARE_INTERFACE_ID in the library.
#define TMX330_IDTMCORE_ID "8CCC33DD-C067-4E43-9BEA-08A9AEA0BAFB"
