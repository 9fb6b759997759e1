// MakeLibraryRegistration: the library's own part of its class registration
// (module name, AppID, type library), read from its identity. The module
// object of every device library answers it from GetLibraryRegistration.
//
//   static RegistrationData GetLibraryRegistration() { return MakeLibraryRegistration(kTMX330Identity); }
#pragma once

#include "devices/common/ModelIdentity.h"

#include "platform/com/RegistrationData.h"

#include <string>

inline RegistrationData MakeLibraryRegistration(const ModelIdentity& identity)
{
    RegistrationData data;
    data.moduleName = identity.moduleName;
    data.appId = identity.appId;
    data.appIdName = identity.appIdName;
    data.appIdModuleKey = identity.appIdModuleKey;
    data.typeLibraries.push_back({identity.libraryId, std::u16string(identity.typeLibraryName),
                                  std::u16string(identity.typeLibraryHelpString), 1, 0, 1033});
    return data;
}
