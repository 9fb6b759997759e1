// The dtmreg commands over the class registry and the module cache; paths are
// made canonical with realpath and the registry directory is created with
// mkdir (mode 0755) before registering.
#include "platform/dtmreg/RegistrationTool.h"

#include "platform/com/Activation.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComError.h"
#include "platform/com/ErrorDescription.h"
#include "platform/com/InprocServerCache.h"
#include "platform/com/Utf.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Printed with exit status 2 whenever the command line itself is wrong; status 1 is kept for
// commands that were understood but failed.
constexpr const char* kUsage = "usage: dtmreg register [--registry DIR] LIB...\n"
                               "       dtmreg unregister [--registry DIR] LIB...\n"
                               "       dtmreg list [--registry DIR]\n";

// The cast gives %X the unsigned argument it requires, so a failure code, negative as a signed
// number, prints as eight hex digits. With "0x" and the terminator that takes 11 of the 16 bytes.
std::string Hex(HRESULT hr)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

std::string ErrnoText(int error)
{
    char buffer[256];
    // The returned pointer must be used, not `buffer`: the GNU strerror_r may answer with a static
    // string and leave the buffer untouched.
    return ::strerror_r(error, buffer, sizeof buffer);
}

// Works on the text alone, so the path need not exist yet: with working directory /home/u, "reg"
// becomes "/home/u/reg". "." and ".." parts and symbolic links stay as given, and a relative path
// comes back unchanged when getcwd fails.
std::string Absolute(const std::string& path)
{
    if (!path.empty() && path.front() == '/')
        return path;
    // Given a null buffer, getcwd allocates the result with malloc, hence the std::free deleter.
    const std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    return cwd ? std::string(cwd.get()) + "/" + path : path;
}

/// Creates `directory` and its missing parents, each new one with mode 0755.
bool MakeDirectories(const std::string& directory, std::string& problem)
{
    struct stat status
    {};
    if (::stat(directory.c_str(), &status) == 0)
        return true;
    // Parents are made first, because mkdir creates one level only: "/a/b/c" recurses to "/a/b",
    // then "/a". The test slash > 0 ends the recursion below the root, where the parent would be
    // an empty string.
    std::string::size_type slash = directory.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeDirectories(directory.substr(0, slash), problem))
        return false;
    // EEXIST counts as success because another process may create the directory between the stat
    // above and this call.
    if (::mkdir(directory.c_str(), 0755) != 0 && errno != EEXIST)
    {
        problem = "cannot create " + directory + ": " + ErrnoText(errno);
        return false;
    }
    ::chmod(directory.c_str(), 0755);
    return true;
}

/// The text of an HRESULT for a line: the error object's description, else the code's text.
std::string FailureText(HRESULT hr)
{
    std::u16string description = TakeErrorDescription();
    if (description.empty())
        description = _com_error(hr).ErrorMessage();
    return Utf16ToUtf8(description);
}

} // namespace

// The first argument is the command; `--registry` may stand anywhere after it, even between
// libraries. The directory is set during parsing, so it is in force before either command method
// reads it.
int CRegistrationTool::Run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    if (arguments.empty())
    {
        err << kUsage;
        return 2;
    }
    const std::string& command = arguments.front();
    std::vector<std::string> libraries;
    for (std::size_t i = 1; i < arguments.size(); ++i)
    {
        if (arguments[i] == "--registry")
        {
            // Steps onto the option's value, so the loop doesn't also collect it as a library.
            if (++i == arguments.size())
            {
                err << "dtmreg: --registry needs a directory\n" << kUsage;
                return 2;
            }
            SetClassRegistryDirectory(Utf8ToUtf16(Absolute(arguments[i])));
        }
        else
        {
            libraries.push_back(arguments[i]);
        }
    }
    if (command == "list" && libraries.empty())
        return List(out, err);
    if ((command == "register" || command == "unregister") && !libraries.empty())
        return Register(libraries, command == "register", out, err);
    err << kUsage;
    return 2;
}

// Each library is handled on its own: a failure is reported to `err` and the loop goes on, with
// earlier successes left in place. The result is 0 only if all of them succeeded.
int CRegistrationTool::Register(const std::vector<std::string>& libraries, bool add, std::ostream& out,
                                std::ostream& err)
{
    const char* verb = add ? "register" : "unregister";
    // Only registering needs the directory to exist, so unregister never creates it.
    if (add)
    {
        std::string problem;
        if (!MakeDirectories(Utf16ToUtf8(GetClassRegistryDirectory()), problem))
        {
            err << "dtmreg: " << problem << "\n";
            return 1;
        }
    }
    int status = 0;
    for (const std::string& library : libraries)
    {
        const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(library.c_str(), nullptr), &std::free);
        if (!resolved)
        {
            err << verb << " " << library << ": " << Hex(CO_E_ERRORINDLL) << " cannot be resolved: " << ErrnoText(errno)
                << "\n";
            status = 1;
            continue;
        }
        const std::string path = resolved.get();
        InprocServerEntryPoints entries;
        std::u16string message;
        HRESULT hr = LoadInprocServer(Utf8ToUtf16(path), entries, message);
        if (FAILED(hr))
        {
            err << verb << " " << path << ": " << Hex(hr) << " refused, " << Utf16ToUtf8(message) << "\n";
            status = 1;
            continue;
        }
        // A library can load and still lack this entry point, so the pointer is tested before the
        // call.
        LPFNREGISTERSERVER entry = add ? entries.registerServer : entries.unregisterServer;
        if (!entry)
        {
            err << verb << " " << path << ": " << Hex(CO_E_ERRORINDLL) << " has no entry point "
                << (add ? "DllRegisterServer" : "DllUnregisterServer") << "\n";
            status = 1;
            continue;
        }
        hr = entry();
        // Any success code passes, not just S_OK; S_FALSE would print as 0x00000001 and still
        // count as registered.
        if (FAILED(hr))
        {
            err << verb << " " << path << ": " << Hex(hr) << " failed, " << FailureText(hr) << "\n";
            status = 1;
            continue;
        }
        out << verb << " " << path << ": " << Hex(hr) << (add ? " registered" : " unregistered") << "\n";
    }
    return status;
}

int CRegistrationTool::List(std::ostream& out, std::ostream& err)
{
    std::vector<ClassRegistryEntry> entries;
    HRESULT hr = ListClassRegistry(entries);
    if (FAILED(hr))
    {
        err << "list: " << Hex(hr) << " " << FailureText(hr) << "\n";
        return 1;
    }
    out << "class registry " << Utf16ToUtf8(GetClassRegistryDirectory()) << "\n";
    for (const ClassRegistryEntry& entry : entries)
    {
        // An unreadable entry becomes a line of the listing and leaves the exit status at 0; its
        // `file` data is not used.
        if (FAILED(entry.status))
        {
            out << Utf16ToUtf8(entry.fileName) << ": skipped, " << Utf16ToUtf8(entry.problem) << "\n";
            continue;
        }
        out << Utf16ToUtf8(entry.fileName) << ": " << Utf16ToUtf8(entry.file.data.modulePath) << "\n";
        for (const ClassRegistration& c : entry.file.data.classes)
        {
            // A GUID in braces has 32 digits, 4 hyphens and 2 braces, 38 characters, plus the
            // terminator.
            OLECHAR clsid[39];
            StringFromGUID2(c.clsid, clsid, 39);
            out << "  " << Utf16ToUtf8(clsid) << " " << Utf16ToUtf8(c.name);
            if (!c.progId.empty())
                out << " (" << Utf16ToUtf8(c.progId) << ")";
            out << "\n";
        }
    }
    return 0;
}
