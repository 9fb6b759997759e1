// The satellite library's module object and its four entry points.
#include "satellite/SatelliteModule.h"

RegistrationData CPelvaneSatellite_01Module::GetLibraryRegistration()
{
    RegistrationData data;
    data.moduleName = u"PelvaneSatellite_01";
    data.typeLibraries.push_back(
        {LIBID_PELVANESATELLITE_01Lib, u"PELVANESATELLITE_01Lib", u"PelvaneSatellite_01 1.0 Type Library", 1, 0, 1033});
    return data;
}

DTM_DECLARE_DLL_MODULE(CPelvaneSatellite_01Module)
