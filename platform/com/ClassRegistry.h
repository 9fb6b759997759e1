// The class registry: a directory of text files, one per library
// ("TMX330.classes", ClassRegistryFile.h), which registration writes and
// creation reads.
//
// The directory is the one SetClassRegistryDirectory names, else the
// environment variable DTM_CLASS_REGISTRY, else $XDG_DATA_HOME/dtm/classes
// (XDG_DATA_HOME defaulting to ~/.local/share). Only a trusted directory is
// read (TrustedFiles.h): otherwise every look-up answers E_ACCESSDENIED. Files
// that are not trusted or malformed are skipped whole. Every look-up reads the
// directory again, so a registration made by another process counts at once.
// No lock is held while anything but the platform's own code runs.
//
//   RegisteredClass found;
//   if (SUCCEEDED(FindRegisteredClass(clsid, found))) LoadTheLibrary(found.modulePath);
#pragma once

#include "platform/com/ClassRegistryFile.h"
#include "platform/com/RegistrationData.h"

#include <string>
#include <string_view>
#include <vector>

/// A class, or one of its ProgIDs, is already claimed by another library's file.
inline constexpr HRESULT SELFREG_E_CLASS = HResult(0x80040201u);

/// Names the registry directory for this process; an empty text returns to the default.
DTM_PLATFORM_API void SetClassRegistryDirectory(std::u16string_view directory);
/// The registry directory in use; empty when none can be named (no HOME).
DTM_PLATFORM_API std::u16string GetClassRegistryDirectory();

/// Writes the library's file through a temporary file and a rename, replacing
/// the library's earlier registration. E_INVALIDARG for data that cannot be
/// written; E_ACCESSDENIED for an untrusted directory,
/// HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND) for a missing one; SELFREG_E_CLASS
/// when another file claims one of its CLSIDs or ProgIDs. A failure leaves an
/// error object saying why (naming the other file) and the registry unchanged.
[[nodiscard]] DTM_PLATFORM_API HRESULT WriteClassRegistration(const RegistrationData& data);

/// Removes the file of `moduleName`; S_OK also when it is not there.
/// E_INVALIDARG for a name that is not a module name; E_ACCESSDENIED for an
/// untrusted directory.
[[nodiscard]] DTM_PLATFORM_API HRESULT RemoveClassRegistration(std::u16string_view moduleName);

struct RegisteredClass
{
    ClassRegistration registration;
    std::u16string modulePath; ///< the library file that serves the class
    std::u16string fileName;   ///< the registry file that names it
};

/// The registration of `clsid` (the first file in name order that has it).
/// REGDB_E_CLASSNOTREG when none has; E_ACCESSDENIED for an untrusted directory.
[[nodiscard]] DTM_PLATFORM_API HRESULT FindRegisteredClass(REFCLSID clsid, RegisteredClass& found);

/// The class of a versioned or version-independent ProgID (ASCII case
/// ignored); a version-independent one follows its CurVer, else its own CLSID.
/// CO_E_CLASSSTRING (and GUID_NULL) when no file has it; E_ACCESSDENIED for an
/// untrusted directory.
[[nodiscard]] DTM_PLATFORM_API HRESULT FindProgIdClass(std::u16string_view progId, CLSID& clsid);

/// One file of the registry directory, read or skipped.
struct ClassRegistryEntry
{
    std::u16string fileName;
    HRESULT status = S_OK;  ///< S_OK: read; otherwise why it is skipped
    std::u16string problem; ///< the reason of a skipped file
    ClassRegistryFile file; ///< what a read file says
};

/// Every "*.classes" file of the directory in name order, skipped ones with
/// their reason. S_OK (and none) for a missing directory; E_ACCESSDENIED with
/// the reason in an error object for an untrusted one.
[[nodiscard]] DTM_PLATFORM_API HRESULT ListClassRegistry(std::vector<ClassRegistryEntry>& entries);
