// The identity of the CNV40-F converter library. Its GUIDs are its own, chosen
// once: never change them, frames and stored projects know the library by them.
//
// Only the library's own sources (and the tests) include this header.
#pragma once

#include "devices/common/ModelIdentity.h"

inline constexpr ModelIdentity kCNV40FDTMIdentity{
    .moduleName = u"CNV40FDTM",
    .progId = u"CNV40FDTM.DTMCore.1",
    .versionIndependentProgId = u"CNV40FDTM.DTMCore",
    .typeLibraryName = u"CNV40FDTMLib",
    .typeLibraryHelpString = u"CNV40FDTM 1.0 Type Library",
    .appIdName = u"CNV40FDTM",
    .appIdModuleKey = u"CNV40FDTM.DLL",
    .string100 = u"CNV40FDTM",
    .dtmName = u"CNV40-F DTM",
    .dtmVersion = u"1.01",
    .dtmDate = u"2017-02-13",
    .deviceTypeName = u"CNV40-F",
    .deviceTypeVersion = u"1.00",
    .deviceTypeDate = u"2017-02-08",
    .userInterfaceProgId = u"PrjCNV40FDTM.UserCntrl",
    .classId = MakeGuid("7CDCBBD4-7020-483B-B0CB-299401093FA8"),
    .libraryId = MakeGuid("5491B639-39E3-4031-94BD-0BA4A9B3A716"),
    .coreInterfaceId = MakeGuid("1A815562-8408-4F62-8109-EB363C714DA7"),
    .appId = MakeGuid("DAA17A48-79E1-4CE2-97FB-9CF52D140482"),
    .refreshesAddressWithParameterDocument = true,
};

/// The text of the IDTMCore id, for DTM_DECLARE_INTERFACE_ID in the library.
#define CNV40FDTM_IDTMCORE_ID "1A815562-8408-4F62-8109-EB363C714DA7"
