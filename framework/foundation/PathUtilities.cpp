// Path helpers: joining file and channel paths, and the directory of a module.
#include "framework/foundation/PathUtilities.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

// Joins path texts and cuts a module's file name down to its directory, purely as text handling:
// nothing checks that a path exists. EndsWithSeparator decides for both joining functions whether
// a separator is still needed, and its empty test keeps back() from being called on empty text.
// GetModuleDirectory keeps the final separator, so its result can go straight into
// CombineFilePath.
bool EndsWithSeparator(std::u16string_view text, std::u16string_view separators)
{
    return !text.empty() && separators.find(text.back()) != std::u16string_view::npos;
}

} // namespace

_bstr_t CombineFilePath(const _bstr_t& directory, const _bstr_t& name)
{
    std::u16string path(directory.length() == 0 ? std::u16string_view(u"./") : directory.view());
    if (!EndsWithSeparator(path, u"/\\"))
        path += u'/';
    path += name.view();
    return _bstr_t(std::u16string_view(path));
}

_bstr_t AppendPathSegment(const _bstr_t& path, const _bstr_t& segment)
{
    std::u16string result(path.view());
    // Only "/" counts here, so a path ending in "\" still gets a "/".
    if (!EndsWithSeparator(result, u"/"))
        result += u'/';
    result += segment.view();
    return _bstr_t(std::u16string_view(result));
}

_bstr_t GetModuleDirectory(HMODULE module)
{
    // The file name has no length limit: grow the buffer until the whole name fits.
    std::vector<OLECHAR> buffer(260);
    DWORD length = 0;
    for (;;)
    {
        length = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return _bstr_t(std::u16string_view());
        // A truncated name fills the whole buffer and returns its size, so only a smaller length
        // proves that the name fitted.
        if (length < buffer.size())
            break;
        buffer.resize(buffer.size() * 2);
    }
    const std::u16string_view file(buffer.data(), length);
    const std::size_t cut = file.find_last_of(u"/\\");
    if (cut == std::u16string_view::npos)
        return _bstr_t(std::u16string_view());
    // For "/opt/a.so" cut is 4, and the first 5 characters give "/opt/".
    return _bstr_t(file.substr(0, cut + 1));
}
