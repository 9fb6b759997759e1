// Module handles and file names from the dynamic loader's records (dladdr),
// made absolute with realpath; the executable through /proc/self/exe.
#include "platform/win32/Module.h"

#include "platform/com/Utf.h"
#include "platform/win32/LastError.h"

#include <dlfcn.h>
#include <sys/auxv.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace {

std::u16string RealPath(const char* path)
{
    // With a null buffer realpath allocates the result with malloc, hence the release through
    // free. A path that cannot be resolved, such as a file deleted after loading, gives the empty
    // text.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path, nullptr), &std::free);
    return resolved ? Utf8ToUtf16(resolved.get()) : std::u16string();
}

HMODULE ExecutableModule()
{
    // The program headers lie in the executable's first mapped page.
    return GetModuleFromAddress(reinterpret_cast<const void*>(::getauxval(AT_PHDR)));
}

} // namespace

HMODULE GetModuleFromAddress(const void* address)
{
    Dl_info info{};
    if (!address || ::dladdr(address, &info) == 0)
        return nullptr;
    return static_cast<HMODULE>(info.dli_fbase);
}

std::u16string GetModuleFilePath(HMODULE module)
{
    if (!module)
        return RealPath("/proc/self/exe");
    Dl_info info{};
    if (::dladdr(module, &info) == 0)
        return {};
    // The loader's name for the executable may be empty or relative to an earlier working
    // directory, so /proc/self/exe is resolved instead.
    if (static_cast<HMODULE>(info.dli_fbase) == ExecutableModule() || !info.dli_fname || !*info.dli_fname)
        return RealPath("/proc/self/exe");
    return RealPath(info.dli_fname);
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size)
{
    const std::u16string path = GetModuleFilePath(module);
    if (path.empty())
    {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    // No buffer answers 0, not the needed length, so a caller has to grow a real buffer until the
    // result is below `size`.
    if (!fileName || size == 0)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Equality is too small as well, since the NUL needs a place: a 10-character path with `size`
    // 10 is cut to 9 characters and answers 10. With `size` 11 it fits and also answers 10, now
    // below `size`.
    if (path.size() >= size)
    {
        path.copy(fileName, size - 1);
        fileName[size - 1] = u'\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    path.copy(fileName, path.size());
    fileName[path.size()] = u'\0';
    return static_cast<DWORD>(path.size());
}

HMODULE GetModuleHandleW(LPCWSTR moduleName)
{
    if (moduleName)
    {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return ExecutableModule();
}

BOOL GetModuleHandleExW(DWORD flags, LPCWSTR moduleNameOrAddress, HMODULE* module)
{
    if (!module)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *module = (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) ? GetModuleFromAddress(moduleNameOrAddress)
                                                               : GetModuleHandleW(moduleNameOrAddress);
    // `*module` is already written here, so a failed lookup leaves null in it, not the caller's
    // old value.
    if (!*module)
    {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}
