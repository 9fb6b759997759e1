// The module object of the satellite library PelvaneSatellite_01: its
// registration (module name, type library) and the one class it serves, the
// channel dictionary.
#pragma once

#include "platform/com/DllModule.h"
#include "satellite/ChannelDictionary.h"

class CPelvaneSatellite_01Module : public CDllModule<CPelvaneSatellite_01Module>
{
public:
    /// "PelvaneSatellite_01", without AppID, with the type library PELVANESATELLITE_01Lib 1.0.
    static RegistrationData GetLibraryRegistration();

    BEGIN_OBJECT_MAP()
    OBJECT_ENTRY(CChannelDictionary)
    END_OBJECT_MAP()
};
