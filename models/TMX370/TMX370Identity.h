// The identity of the TMX370 transmitter library. Its GUIDs are its own, chosen
// once: never change them, frames and stored projects know the library by them.
//
// Only the library's own sources (and the tests) include this header.
#pragma once

#include "devices/common/ModelIdentity.h"

inline constexpr ModelIdentity kTMX370Identity{
    .moduleName = u"TMX370",
    .progId = u"TMX370.DTMCore.1",
    .versionIndependentProgId = u"TMX370.DTMCore",
    .typeLibraryName = u"TMX370Lib",
    .typeLibraryHelpString = u"TMX370 1.0 Type Library",
    .appIdName = u"TMX370",
    .appIdModuleKey = u"TMX370.DLL",
    .string100 = u"TMX370",
    .dtmName = u"TMX370 DTM",
    .dtmVersion = u"1.03",
    .dtmDate = u"2017-02-13",
    .deviceTypeName = u"TMX370",
    .deviceTypeVersion = u"1.00",
    .deviceTypeDate = u"2016-03-14",
    .userInterfaceProgId = u"PrjTMX370DTM.UserCntrl",
    .classId = MakeGuid("6E88CC91-1E78-42DB-833E-8C1FD3FA1168"),
    .libraryId = MakeGuid("74222E55-B3FE-4FDE-BDD9-9F46D6488B5E"),
    .coreInterfaceId = MakeGuid("F828AA86-6F6E-4E96-8A23-3110F4645D7F"),
    .appId = MakeGuid("742937BB-2864-4547-B1C6-62AFF637C346"),
};

/// The text of the IDTMCore id, for DTM_DECLARE_INTERFACE_ID in the library.
#define TMX370_IDTMCORE_ID "F828AA86-6F6E-4E96-8A23-3110F4645D7F"
