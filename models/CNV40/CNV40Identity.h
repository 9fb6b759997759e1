// The identity of the CNV40-P converter library. Its GUIDs are its own, chosen
// once: never change them, frames and stored projects know the library by them.
//
// Only the library's own sources (and the tests) include this header.
#pragma once

#include "devices/common/ModelIdentity.h"

inline constexpr ModelIdentity kCNV40Identity{
    .moduleName = u"CNV40",
    .progId = u"CNV40.DTMCore.1",
    .versionIndependentProgId = u"CNV40.DTMCore",
    .typeLibraryName = u"CNV40Lib",
    .typeLibraryHelpString = u"CNV40 1.0 Type Library",
    .appIdName = u"CNV40",
    .appIdModuleKey = u"CNV40.DLL",
    .string100 = u"CNV40",
    .dtmName = u"CNV40-P DTM",
    .dtmVersion = u"1.03",
    .dtmDate = u"2017-02-13",
    .deviceTypeName = u"CNV40-P",
    .deviceTypeVersion = u"1.00",
    .deviceTypeDate = u"2016-03-14",
    .userInterfaceProgId = u"PrjCNV40DTM.UserCntrl",
    .classId = MakeGuid("46A062B2-E145-4DD3-8980-995F0A871FB5"),
    .libraryId = MakeGuid("0AEA6DF2-98C0-4287-BC8E-6E124061F5C2"),
    .coreInterfaceId = MakeGuid("2380BF9D-7262-4415-8CEB-A0B71AF5F2FA"),
    .appId = MakeGuid("F6DCAEAC-F424-4D24-89D3-600EB02A2DA8"),
};

/// The text of the IDTMCore id, for DTM_DECLARE_INTERFACE_ID in the library.
#define CNV40_IDTMCORE_ID "2380BF9D-7262-4415-8CEB-A0B71AF5F2FA"
