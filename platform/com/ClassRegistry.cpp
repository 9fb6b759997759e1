// The registry directory on POSIX: readdir to find the files, the trusted-file
// rule to read them, mkstemp, fsync and rename to replace one atomically.
#include "platform/com/ClassRegistry.h"

#include "platform/com/Activation.h"
#include "platform/com/ErrorDescription.h"
#include "platform/com/TrustedFiles.h"
#include "platform/com/Utf.h"
#include "platform/win32/LastError.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// A module's registrations live in one file named after it: module "Foo" has "Foo.classes".
constexpr std::u16string_view kFileSuffix = u".classes";
constexpr char16_t kSource[] = u"ClassRegistry";

std::mutex g_directoryMutex;
std::u16string g_directory; // guarded by g_directoryMutex; empty: the default

// The first usable variable wins. DTM_CLASS_REGISTRY is taken as given, while the other two count
// only when they hold an absolute path: XDG_DATA_HOME=/data gives /data/dtm/classes. The result is
// empty when none applies, which OpenDirectory reports as S_FALSE.
std::u16string DefaultDirectory()
{
    if (const char* named = std::getenv("DTM_CLASS_REGISTRY"); named && *named)
        return Utf8ToUtf16(named);
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        return Utf8ToUtf16(std::string(data) + "/dtm/classes");
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return Utf8ToUtf16(std::string(home) + "/.local/share/dtm/classes");
    return {};
}

// Records the description for the caller and passes `hr` through, so that a failure can be
// reported and returned in one statement.
HRESULT Fail(HRESULT hr, const std::u16string& description)
{
    SetErrorDescription(kSource, description);
    return hr;
}

HRESULT FromErrno(int error)
{
    if (error == EACCES || error == EPERM || error == EROFS)
        return E_ACCESSDENIED;
    if (error == ENOSPC || error == EDQUOT)
        return STG_E_MEDIUMFULL;
    return E_FAIL;
}

std::u16string ErrnoText(int error)
{
    char buffer[256];
    // This uses the strerror_r that returns a pointer. The text may be elsewhere than in `buffer`,
    // so the returned pointer is what must be read.
    return Utf8ToUtf16(::strerror_r(error, buffer, sizeof buffer));
}

bool IsRegistryFileName(const std::u16string& name)
{
    // The size test refuses a bare ".classes", which has no module name. Names with a leading dot
    // are skipped, which also keeps out the temporary files of ReplaceFile.
    return name.size() > kFileSuffix.size() && name.front() != u'.' && name.ends_with(kFileSuffix);
}

bool IsModuleName(std::u16string_view name)
{
    // The name becomes part of a path that RemoveClassRegistration unlinks, so it goes through the
    // same check as a name being written. The path "/" only fills the other field of the probe.
    RegistrationData probe;
    probe.moduleName = name;
    probe.modulePath = u"/";
    return CheckRegistrationData(probe).empty();
}

/// The trusted registry directory in `directory`. S_FALSE when it does not exist.
HRESULT OpenDirectory(std::u16string& directory, std::u16string& reason)
{
    directory = GetClassRegistryDirectory();
    if (directory.empty())
    {
        reason = u"no class registry directory is named (neither DTM_CLASS_REGISTRY nor HOME is set)";
        return S_FALSE;
    }
    HRESULT hr = CheckTrustedDirectory(directory, reason);
    // S_FALSE is a success code, so FAILED does not catch it and callers must test for it. Listing
    // and removing treat a missing directory as an empty registry; writing turns it back into an
    // error.
    if (hr == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND))
        return S_FALSE;
    return hr;
}

/// Every registry file of `directory` in name order, read or with its reason.
std::vector<ClassRegistryEntry> ReadDirectory(const std::u16string& directory)
{
    std::vector<ClassRegistryEntry> entries;
    DIR* dir = ::opendir(Utf16ToUtf8(directory).c_str());
    if (!dir)
        return entries;
    while (const dirent* item = ::readdir(dir))
    {
        std::u16string name = Utf8ToUtf16(item->d_name);
        if (IsRegistryFileName(name))
            entries.push_back({std::move(name), S_OK, {}, {}});
    }
    ::closedir(dir);
    // readdir gives no particular order. Sorting makes the lookups, which take the first match,
    // give the same answer on each run over the same files.
    std::sort(entries.begin(), entries.end(),
              [](const ClassRegistryEntry& a, const ClassRegistryEntry& b) { return a.fileName < b.fileName; });
    for (ClassRegistryEntry& entry : entries)
    {
        std::string text;
        // A file that cannot be read or parsed stays in the list with its status and problem, so
        // one bad file does not hide the rest. Code that uses the parsed data must first drop the
        // failed entries.
        entry.status = ReadTrustedFile(directory + u"/" + entry.fileName, text, entry.problem);
        if (FAILED(entry.status))
            continue;
        std::string problem;
        if (!ParseClassRegistryFile(text, entry.file, problem))
        {
            entry.status = E_FAIL;
            entry.problem = u"malformed, " + Utf8ToUtf16(problem);
        }
    }
    return entries;
}

/// The readable files of the registry; E_ACCESSDENIED for an untrusted directory.
HRESULT ReadRegistry(std::vector<ClassRegistryEntry>& entries)
{
    // A failure has already been described by ListClassRegistry, so callers just return it. A
    // missing directory gives S_OK and no entries.
    const HRESULT hr = ListClassRegistry(entries);
    if (FAILED(hr))
        return hr;
    std::erase_if(entries, [](const ClassRegistryEntry& entry) { return FAILED(entry.status); });
    return S_OK;
}

/// What another file claims of `data`: empty, or the claim.
std::u16string ClaimedByOthers(const RegistrationData& data, const std::u16string& ownFile,
                               const std::vector<ClassRegistryEntry>& entries)
{
    const std::vector<ProgIdRegistration> progIds = ProgIdsOf(data);
    for (const ClassRegistryEntry& entry : entries)
    {
        // The module's own file is about to be replaced, so its old claims do not count; this is
        // what lets a module register again.
        if (entry.fileName == ownFile)
            continue;
        for (const ClassRegistration& ours : data.classes)
            for (const ClassRegistration& theirs : entry.file.data.classes)
                if (ours.clsid == theirs.clsid)
                {
                    // The braced form of a GUID has 32 digits, 4 hyphens and 2 braces, which is 38
                    // characters, plus the closing NUL.
                    OLECHAR text[39];
                    StringFromGUID2(ours.clsid, text, 39);
                    return u"the CLSID " + std::u16string(text) + u" is registered by " + entry.fileName;
                }
        for (const ProgIdRegistration& ours : progIds)
            for (const ProgIdRegistration& theirs : entry.file.progIds)
                if (SameProgId(ours.progId, theirs.progId))
                    return u"the ProgID " + ours.progId + u" is registered by " + entry.fileName;
    }
    return {};
}

/// Writes `text` to `path` through a temporary file in the same directory.
HRESULT ReplaceFile(const std::string& directory, const std::string& path, const std::string& text,
                    std::u16string& reason)
{
    // The temporary file shares the target's directory because rename is atomic only within one
    // file system. mkstemp writes the chosen name over the X's, so the string must be modifiable.
    std::string temporary = directory + "/.registration.XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0)
    {
        int error = errno;
        reason = u"cannot write in " + Utf8ToUtf16(directory) + u": " + ErrnoText(error);
        return FromErrno(error);
    }
    // Holds the first error. Each later step runs only while it is 0, except close, which must
    // always run, and the errno is saved at once because later calls may overwrite it.
    int error = 0;
    // mkstemp creates the file for its owner alone; 0644 lets other users read the registration.
    if (::fchmod(fd, 0644) != 0)
        error = errno;
    // write may take only part of the data. If 4096 of 5000 bytes go out, the next round sends the
    // last 904 from offset 4096. An interrupted call is repeated.
    for (std::size_t written = 0; error == 0 && written < text.size();)
    {
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n > 0)
            written += static_cast<std::size_t>(n);
        else if (errno != EINTR)
            error = errno;
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    // The switch to the new content happens here in one step: a reader opening `path` gets the
    // whole old file or the whole new one.
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0)
    {
        ::unlink(temporary.c_str());
        reason = u"cannot write " + Utf8ToUtf16(path) + u": " + ErrnoText(error);
        return FromErrno(error);
    }
    return S_OK;
}

} // namespace

// An empty `directory` brings back the default. The path is not checked here but each time the
// registry is opened.
void SetClassRegistryDirectory(std::u16string_view directory)
{
    std::lock_guard<std::mutex> lock(g_directoryMutex);
    g_directory = directory;
}

std::u16string GetClassRegistryDirectory()
{
    {
        // The copy is made under the lock, so the caller's string is unaffected by a later
        // SetClassRegistryDirectory.
        std::lock_guard<std::mutex> lock(g_directoryMutex);
        if (!g_directory.empty())
            return g_directory;
    }
    return DefaultDirectory();
}

// Nothing is written until the data is valid, the directory is accepted and no other file claims
// one of the CLSIDs or ProgIDs. The module's file is then replaced as a whole, so classes it
// listed before and that `data` lacks are gone.
HRESULT WriteClassRegistration(const RegistrationData& data)
{
    if (std::string problem = CheckRegistrationData(data); !problem.empty())
        return Fail(E_INVALIDARG, Utf8ToUtf16(problem));
    std::u16string directory;
    std::u16string reason;
    HRESULT hr = OpenDirectory(directory, reason);
    // Must be tested apart from FAILED, which lets S_FALSE through. `reason` may be empty when the
    // directory is named but does not exist, so a text is made from its path.
    if (hr == S_FALSE)
        return Fail(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND),
                    reason.empty() ? directory + u": no such directory" : reason);
    if (FAILED(hr))
        return Fail(hr, reason);
    const std::u16string fileName = data.moduleName + std::u16string(kFileSuffix);
    std::vector<ClassRegistryEntry> entries = ReadDirectory(directory);
    std::erase_if(entries, [](const ClassRegistryEntry& entry) { return FAILED(entry.status); });
    if (std::u16string claim = ClaimedByOthers(data, fileName, entries); !claim.empty())
        return Fail(SELFREG_E_CLASS, claim);
    hr = ReplaceFile(Utf16ToUtf8(directory), Utf16ToUtf8(directory + u"/" + fileName), FormatClassRegistryFile(data),
                     reason);
    return FAILED(hr) ? Fail(hr, reason) : S_OK;
}

// Removing what is not there succeeds: a missing directory and a missing file both give S_OK, so
// the call may be repeated.
HRESULT RemoveClassRegistration(std::u16string_view moduleName)
{
    if (!IsModuleName(moduleName))
        return Fail(E_INVALIDARG, u"\"" + std::u16string(moduleName) + u"\" is not a module name");
    std::u16string directory;
    std::u16string reason;
    HRESULT hr = OpenDirectory(directory, reason);
    if (FAILED(hr))
        return Fail(hr, reason);
    if (hr == S_FALSE)
        return S_OK;
    const std::string path = Utf16ToUtf8(directory + u"/" + std::u16string(moduleName) + std::u16string(kFileSuffix));
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
    {
        // Saved first because the string conversions in the next statement may change errno.
        int error = errno;
        return Fail(FromErrno(error), u"cannot remove " + Utf8ToUtf16(path) + u": " + ErrnoText(error));
    }
    return S_OK;
}

HRESULT FindRegisteredClass(REFCLSID clsid, RegisteredClass& found)
{
    found = {};
    if (clsid == GUID_NULL)
        return REGDB_E_CLASSNOTREG;
    std::vector<ClassRegistryEntry> entries;
    HRESULT hr = ReadRegistry(entries);
    if (FAILED(hr))
        return hr;
    for (ClassRegistryEntry& entry : entries)
        for (ClassRegistration& registration : entry.file.data.classes)
            if (registration.clsid == clsid)
            {
                // The entries are local to this call, so their strings can be moved out instead of
                // copied. If two files list the same CLSID, the first in name order wins.
                found = {std::move(registration), std::move(entry.file.data.modulePath), std::move(entry.fileName)};
                return S_OK;
            }
    return REGDB_E_CLASSNOTREG;
}

HRESULT FindProgIdClass(std::u16string_view progId, CLSID& clsid)
{
    clsid = GUID_NULL;
    std::vector<ClassRegistryEntry> entries;
    HRESULT hr = ReadRegistry(entries);
    if (FAILED(hr))
        return hr;
    // The pointer answered points into `entries`, which must not change while it is in use.
    auto find = [&entries](std::u16string_view name) -> const ProgIdRegistration* {
        for (const ClassRegistryEntry& entry : entries)
            for (const ProgIdRegistration& registration : entry.file.progIds)
                if (SameProgId(registration.progId, name))
                    return &registration;
        return nullptr;
    };
    const ProgIdRegistration* found = find(progId);
    if (!found)
        return CO_E_CLASSSTRING;
    // A ProgID may name a current version, whose class is preferred. If "App.Doc" has curVer
    // "App.Doc.2", the CLSID of "App.Doc.2" is answered. Only one step is followed, so entries
    // naming each other cannot loop. When the target is absent or has no class, the ProgID's own
    // CLSID is used below.
    if (!found->curVer.empty())
        if (const ProgIdRegistration* current = find(found->curVer); current && current->clsid != GUID_NULL)
        {
            clsid = current->clsid;
            return S_OK;
        }
    if (found->clsid == GUID_NULL)
        return CO_E_CLASSSTRING;
    clsid = found->clsid;
    return S_OK;
}

// S_OK means the directory could be examined or does not exist, not that each file was good; look
// at the status of each entry. The list is cleared first, so a failure leaves it empty.
HRESULT ListClassRegistry(std::vector<ClassRegistryEntry>& entries)
{
    entries.clear();
    std::u16string directory;
    std::u16string reason;
    HRESULT hr = OpenDirectory(directory, reason);
    if (FAILED(hr))
        return Fail(hr, reason);
    if (hr == S_OK)
        entries = ReadDirectory(directory);
    return S_OK;
}
