// CConverterModule<Build>: the module object of one converter control library:
// its registration (the build's name and type library) and the one class it
// serves, the build's control.
//
// Each deliverable's only source declares it with its build:
//
//   DTM_DECLARE_DLL_MODULE(CConverterModule<PrjCNV40DTM>)   // libPrjCNV40DTM.so
#pragma once

#include "ui/converter/ConverterUserCntrl.h"

#include "platform/com/DllModule.h"
#include "platform/win32/CrtText.h"

#include <string>

template <class Build>
class CConverterModule : public CDllModule<CConverterModule<Build>>
{
public:
    /// The build's name, without AppID, with its type library (1.0 or 3.0).
    static RegistrationData GetLibraryRegistration()
    {
        const ConverterProfile& profile = Build::kProfile;
        RegistrationData data;
        data.moduleName = profile.deliverable;
        std::u16string help(profile.deliverable);
        help += u" ";
        help += FormatInt32(profile.typeLibMajor);
        help += u".0 Type Library";
        data.typeLibraries.push_back(
            {profile.typeLibId, std::u16string(profile.deliverable), help, profile.typeLibMajor, 0, 1033});
        return data;
    }

    BEGIN_OBJECT_MAP()
    OBJECT_ENTRY(CConverterUserCntrlClass<Build>)
    END_OBJECT_MAP()
};
