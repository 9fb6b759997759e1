// CTransmitterModule<Build>: the module object of one transmitter control
// library: its registration (the build's name and type library) and the one
// class it serves, the build's control.
//
// Each deliverable's only source declares it with its build:
//
//   DTM_DECLARE_DLL_MODULE(CTransmitterModule<PrjTMX330DTM>)   // libPrjTMX330DTM.so
#pragma once

#include "ui/transmitter/TransmitterUserCntrl.h"

#include "platform/com/DllModule.h"

#include <string>

template <class Build>
class CTransmitterModule : public CDllModule<CTransmitterModule<Build>>
{
public:
    /// The build's name, without AppID, with its type library 1.0.
    static RegistrationData GetLibraryRegistration()
    {
        const TransmitterProfile& profile = Build::kProfile;
        RegistrationData data;
        data.moduleName = profile.deliverable;
        std::u16string help(profile.deliverable);
        help += u" 1.0 Type Library";
        data.typeLibraries.push_back({profile.typeLibId, std::u16string(profile.deliverable), help, 1, 0, 1033});
        return data;
    }

    BEGIN_OBJECT_MAP()
    OBJECT_ENTRY(CTransmitterUserCntrlClass<Build>)
    END_OBJECT_MAP()
};
