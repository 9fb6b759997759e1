// RegistrationData: what a library registers in the class registry, kept as
// data: the library, its classes with their ProgIDs and categories, and the
// type libraries it names.
//
// A library's DllRegisterServer fills it from its module and object map and
// hands it to WriteClassRegistration (ClassRegistry.h); the registry file
// holds exactly these values. Nothing of it is executed: type libraries and
// AppIDs are recorded, not registered with any machinery.
//
//   RegistrationData data{.moduleName = u"TMX330", .appId = APPID_TMX330,
//                         .appIdName = u"TMX330", .appIdModuleKey = u"TMX330.DLL"};
#pragma once

#include "platform/com/ComTypes.h"

#include <string>
#include <vector>

using CATID = GUID;

/// One class: what the class's key and its ProgID keys hold.
struct ClassRegistration
{
    CLSID clsid{};
    std::u16string name;                     ///< "DTMCore Class"
    std::u16string progId;                   ///< versioned, "TMX330.DTMCore.1"; may be empty
    std::u16string versionIndependentProgId; ///< "TMX330.DTMCore" (its CurVer is progId); may be empty
    std::u16string threadingModel;           ///< "Apartment"
    bool programmable = true;
    GUID appId{};     ///< GUID_NULL: none
    GUID typeLibId{}; ///< GUID_NULL: none
    std::vector<CATID> implementedCategories;
};

/// One type library, recorded by its attributes only.
struct TypeLibRegistration
{
    GUID libId{};
    std::u16string name;       ///< "TMX330Lib"
    std::u16string helpString; ///< "TMX330 1.0 Type Library"
    WORD majorVersion = 1;
    WORD minorVersion = 0;
    LCID locale = 1033;
};

/// Everything one library registers; one registry file per module name.
struct RegistrationData
{
    std::u16string moduleName;     ///< "TMX330": the registry file is "TMX330.classes"
    std::u16string modulePath;     ///< canonical absolute path of the library file
    GUID appId{};                  ///< GUID_NULL: the library has no AppID
    std::u16string appIdName;      ///< the AppID key's default value, "TMX330"
    std::u16string appIdModuleKey; ///< the module key naming the AppID, "TMX330.DLL"
    std::vector<ClassRegistration> classes;
    std::vector<TypeLibRegistration> typeLibraries;
};

/// A ProgID key: its description, class and, for a version-independent one, CurVer.
struct ProgIdRegistration
{
    std::u16string progId;
    std::u16string name;
    CLSID clsid{};
    std::u16string curVer; ///< empty for a versioned ProgID
};
