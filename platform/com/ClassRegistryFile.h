// The text form of one library's class registration: a UTF-8 file of sections
// and `key = value` lines.
//
// Sections: `[library]` (Name, Path, AppID, AppIDName, AppIDModule), one
// `[class {CLSID}]` per class (Name, ProgID, VersionIndependentProgID,
// Programmable, ThreadingModel, AppID, TypeLib, ImplementedCategory...), one
// `[progid NAME]` per ProgID (Name, CLSID, CurVer) and one `[typelib {LIBID}]`
// per type library (Name, HelpString, Version "major.minor", LCID). Blank
// lines and lines starting with '#' or ';' are ignored. A file with anything
// else (an unknown section or key, a repeated section or key, a malformed id or
// number, no library path) is malformed and is read as nothing at all. The
// library path is checked when the library is loaded, not here.
//
//   [class {9D995912-0A36-46D4-9E87-5B65F4BD34DB}]
//   Name = Counter Class
//   ProgID = RegTestA.Counter.1
#pragma once

#include "platform/com/RegistrationData.h"

#include <string>
#include <string_view>
#include <vector>

/// What one registry file says.
struct ClassRegistryFile
{
    RegistrationData data;
    std::vector<ProgIdRegistration> progIds;
};

/// The ProgID keys that the classes of `data` give: per class its versioned
/// ProgID and its version-independent one (whose CurVer is the versioned one).
DTM_PLATFORM_API std::vector<ProgIdRegistration> ProgIdsOf(const RegistrationData& data);

/// Empty when `data` can be written: a module name usable as a file name, an
/// absolute library path, no class with the null class id, texts without line
/// breaks or surrounding blanks, ProgIDs without blanks or brackets. Otherwise
/// what is wrong.
DTM_PLATFORM_API std::string CheckRegistrationData(const RegistrationData& data);

/// The file text of `data` (which CheckRegistrationData accepts).
DTM_PLATFORM_API std::string FormatClassRegistryFile(const RegistrationData& data);

/// Reads a file text. False, and `problem` naming the line, when it is malformed;
/// `file` is then empty.
[[nodiscard]] DTM_PLATFORM_API bool ParseClassRegistryFile(std::string_view text, ClassRegistryFile& file,
                                                           std::string& problem);

/// Whether two ProgIDs are the same name; ASCII letters compare without case.
DTM_PLATFORM_API bool SameProgId(std::u16string_view a, std::u16string_view b) noexcept;
