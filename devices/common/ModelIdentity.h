// ModelIdentity: what tells one device library from the others, kept as data:
// its names in the class registry, the texts of its information document, the
// device type it accepts and the user interface it offers, its four GUIDs, and
// whether its parameter hook refreshes the cached bus address.
//
// Each library writes its identity once, in its own folder under models/, and
// keeps the values in every build; the business object, its registration and
// its hooks read them from there and name no model themselves. DeviceFamily
// holds what all five libraries share. Constant data, safe from any thread.
//
//   if (identity.Supports(deviceTypeName)) SetTag(identity.deviceTypeName);
//   info.SetVersionInformation(identity.dtmName, DeviceFamily::kVendor, identity.dtmVersion, identity.dtmDate);
#pragma once

#include "platform/com/ComTypes.h"

#include <string_view>

/// The values all five device libraries share.
namespace DeviceFamily {
inline constexpr std::u16string_view kVendor = u"Korvalent Instrumentation";
/// The bus category of the information document: the FDT HART protocol.
inline constexpr std::u16string_view kBusCategoryName = u"HART";
inline constexpr std::u16string_view kHartProtocolId = u"036D1498-387B-11D4-86E1-00E0987270B9";
inline constexpr std::u16string_view kFileVersion = u"1.0.0.1";
} // namespace DeviceFamily

struct ModelIdentity
{
    // The class registry.
    std::u16string_view moduleName;               ///< the registry file's name; the library is lib<moduleName>.so
    std::u16string_view progId;                   ///< versioned: "<module>.DTMCore.1"
    std::u16string_view versionIndependentProgId; ///< "<module>.DTMCore"
    std::u16string_view typeLibraryName;          ///< "<module>Lib"
    std::u16string_view typeLibraryHelpString;    ///< "<module> 1.0 Type Library"
    std::u16string_view appIdName;                ///< the AppID key's default value
    std::u16string_view appIdModuleKey;           ///< "<module>.DLL", data only
    std::u16string_view string100;                ///< the library's string 100

    // The information document.
    std::u16string_view dtmName;
    std::u16string_view dtmVersion;
    std::u16string_view dtmDate;
    std::u16string_view deviceTypeName; ///< the one device type accepted, and a new data set's tag
    std::u16string_view deviceTypeVersion;
    std::u16string_view deviceTypeDate;

    /// The ProgID of the user interface that function 2 (offline parameterisation) answers.
    std::u16string_view userInterfaceProgId;

    CLSID classId{};
    GUID libraryId{};
    IID coreInterfaceId{}; ///< the id of the library's own IDTMCore
    GUID appId{};

    /// True when filling the parameter document also sets the cached bus address
    /// from the slave-address object, after the document took its bus information.
    bool refreshesAddressWithParameterDocument = false;

    /// Exact and case-sensitive; an empty name is never supported.
    constexpr bool Supports(std::u16string_view deviceType) const
    {
        return !deviceType.empty() && deviceType == deviceTypeName;
    }
};
