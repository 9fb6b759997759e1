// Module handles and file names of the test program and the platform library.
#include "platform/win32/Module.h"

#include "platform/com/Utf.h"
#include "platform/win32/LastError.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

std::u16string FileName(HMODULE module)
{
    // Starts far too small on purpose, so ordinary paths also go through the growing: 8, 16, 32
    // and so on.
    std::vector<OLECHAR> buffer(8);
    for (;;)
    {
        const DWORD length = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        // A cut name returns the full buffer size, so only a smaller length proves that the name
        // and its terminator fitted. A failure returns 0 and comes out as an empty string.
        if (length < buffer.size())
            return std::u16string(buffer.data(), length);
        buffer.resize(buffer.size() * 2); // no length limit: grow until it fits
    }
}

bool EndsWith(const std::u16string& text, std::u16string_view suffix)
{
    // The size check has to come first, as the unsigned subtraction would wrap for a text shorter
    // than the suffix.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

TEST(ModuleTest, TheExecutableIsNamedByItsResolvedPath)
{
    // With a null buffer realpath allocates the result, which the caller must release with free.
    const std::unique_ptr<char, decltype(&std::free)> expected(::realpath("/proc/self/exe", nullptr), &std::free);
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(FileName(nullptr), Utf8ToUtf16(expected.get()));
    EXPECT_TRUE(EndsWith(FileName(nullptr), u"/test_platform_win32"));

    HMODULE self = nullptr;
    // With the address flag the second argument is any address inside the module, not a name. The
    // other flag leaves the reference count alone, so there is no handle to release.
    ASSERT_TRUE(
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&FileName), &self));
    EXPECT_EQ(self, GetModuleHandleW(nullptr));
    EXPECT_EQ(FileName(self), FileName(nullptr));
}

TEST(ModuleTest, TheLibraryIsNamedByItsAbsolutePath)
{
    // A function the library defines serves as the address that identifies it.
    const HMODULE library = GetModuleFromAddress(reinterpret_cast<const void*>(&GetModuleFileNameW));
    ASSERT_NE(library, nullptr);
    EXPECT_NE(library, GetModuleHandleW(nullptr));
    const std::u16string path = FileName(library);
    EXPECT_EQ(path.front(), u'/');
    EXPECT_TRUE(EndsWith(path, u"/libdtmplatform.so")) << Utf16ToUtf8(path);
}

TEST(ModuleTest, ShortBuffersAndUnknownModulesAreReported)
{
    // The filler shows which characters the call wrote: a path start in the first place and the
    // terminator in the last, though the returned length is 4.
    OLECHAR buffer[4] = {u'x', u'x', u'x', u'x'};
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetModuleFileNameW(nullptr, buffer, 4), 4u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(buffer[0], u'/');
    EXPECT_EQ(buffer[3], u'\0') << "a cut name is still terminated";

    int onTheStack = 0;
    // A stack address lies in no loaded module, so both lookups must refuse it.
    const auto notAModule = reinterpret_cast<HMODULE>(&onTheStack);
    EXPECT_EQ(GetModuleFileNameW(notAModule, buffer, 4), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(GetModuleFromAddress(&onTheStack), nullptr);
}

} // namespace
