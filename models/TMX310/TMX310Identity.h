// The identity of the TMX310 transmitter library. Its GUIDs are its own, chosen
// once: never change them, frames and stored projects know the library by them.
//
// Only the library's own sources (and the tests) include this header.
#pragma once

#include "devices/common/ModelIdentity.h"

inline constexpr ModelIdentity kTMX310Identity{
    .moduleName = u"TMX310",
    .progId = u"TMX310.DTMCore.1",
    .versionIndependentProgId = u"TMX310.DTMCore",
    .typeLibraryName = u"TMX310Lib",
    .typeLibraryHelpString = u"TMX310 1.0 Type Library",
    .appIdName = u"TMX310",
    .appIdModuleKey = u"TMX310.DLL",
    .string100 = u"TMX310",
    .dtmName = u"TMX310 DTM",
    .dtmVersion = u"1.03",
    .dtmDate = u"2017-02-13",
    .deviceTypeName = u"TMX310",
    .deviceTypeVersion = u"1.00",
    .deviceTypeDate = u"2016-03-14",
    .userInterfaceProgId = u"PrjTMX310DTM.UserCntrl",
    .classId = MakeGuid("9E8514B2-41C4-4473-A109-28C9A9AD9AF2"),
    .libraryId = MakeGuid("470BA454-97F8-486D-BA9F-7B9EFCBDBEAC"),
    .coreInterfaceId = MakeGuid("19C94E22-37C6-46CC-99DB-A8814860D5AE"),
    .appId = MakeGuid("94927D39-5F85-4E37-B6FB-657F184AE889"),
};

/// The text of the IDTMCore id, for DTM_DECLARE_INTERFACE_ID in the library.
#define TMX310_IDTMCORE_ID "19C94E22-37C6-46CC-99DB-A8814860D5AE"
