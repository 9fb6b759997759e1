// Reading files through handles: whole and partial reads, sizes, the error
// codes of failed opens, the read-failure seam and handles of other kinds.
#include "platform/win32/FileRead.h"

#include "platform/com/Utf.h"
#include "platform/win32/KernelObjects.h"
#include "platform/win32/LastError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

/// A folder of its own for each test, removed with everything in it.
class FileReadTest : public testing::Test
{
protected:
    // The random number in the folder name keeps runs from sharing files, and the folder exists
    // before a test body starts.
    FileReadTest()
        : m_folder(std::filesystem::temp_directory_path() / ("dtm-fileread-" + std::to_string(std::random_device{}())))
    {
        std::filesystem::create_directories(m_folder);
    }
    // The overload taking an error code keeps a failed removal from throwing out of the
    // destructor, which would end the whole test program.
    ~FileReadTest() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    std::u16string PathOf(const std::string& name) const { return Utf8ToUtf16((m_folder / name).string()); }

    // The stream is a temporary, so it is flushed and closed at the end of its statement, before
    // the path is returned and opened. Binary mode writes the bytes unchanged.
    std::u16string Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(m_folder / name, std::ios::binary) << bytes;
        return PathOf(name);
    }

    // The caller owns the handle and has to close it. A failed open gives INVALID_HANDLE_VALUE,
    // not null, so that is what tests compare with.
    static HANDLE Open(const std::u16string& path)
    {
        return CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    const std::filesystem::path m_folder;
};

TEST_F(FileReadTest, ReadsTheWholeFileThenNothingAtTheEnd)
{
    // The length is given because the second byte is zero and would end a plain C string after one
    // character: 3 bytes, 6 of text with its spaces and 2 of line end make 11.
    const std::string bytes("\x01\x00\xff text \r\n", 11);
    const HANDLE file = Open(Write("data.bin", bytes));
    ASSERT_NE(file, INVALID_HANDLE_VALUE);

    LARGE_INTEGER size{};
    ASSERT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(size.QuadPart, 11);

    char buffer[32] = {};
    // Starts at a value no read here can give, so a call that leaves the count alone is noticed.
    DWORD read = 99;
    ASSERT_TRUE(ReadFile(file, buffer, 4, &read, nullptr));
    EXPECT_EQ(read, 4u);
    // The file position moved on by 4, so 7 of the 11 bytes are left. The call asks for 28 and
    // succeeds with those 7.
    ASSERT_TRUE(ReadFile(file, buffer + 4, sizeof buffer - 4, &read, nullptr)) << "a read past the end is short";
    EXPECT_EQ(read, 7u);
    EXPECT_EQ(std::string(buffer, 11), bytes);
    // At the end of the file a read still succeeds. Only the count of 0 tells the caller that
    // nothing is left.
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(read, 0u);

    EXPECT_TRUE(CloseHandle(file));
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(ReadFile(file, buffer, 1, &read, nullptr)) << "a closed handle";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(FileReadTest, FailedOpensSetTheLastError)
{
    // This file has to exist for the case that uses it as a folder; otherwise that open would fail
    // as a missing file.
    Write("plain.txt", "x");
    // A missing folder gives the same code as a missing file, while a file in the place of a
    // folder gives the path error. This agrees with ENOENT and ENOTDIR in the errno table at the
    // end.
    const struct
    {
        const char* name;
        std::u16string path;
        DWORD error;
    } cases[] = {
        {"missing file", PathOf("missing.txt"), ERROR_FILE_NOT_FOUND},
        {"missing folder", PathOf("missing/x.txt"), ERROR_FILE_NOT_FOUND},
        {"a file used as folder", PathOf("plain.txt/x.txt"), ERROR_PATH_NOT_FOUND},
        {"a folder", Utf8ToUtf16(m_folder.string()), ERROR_ACCESS_DENIED},
        {"empty path", u"", ERROR_FILE_NOT_FOUND},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clears the code left by the previous case, so a failed open that sets nothing cannot
        // pass.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(Open(c.path), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST_F(FileReadTest, UnsupportedArgumentsAreRefused)
{
    const std::u16string path = Write("a.txt", "abc");
    // Each row spoils one argument of an otherwise accepted call, so the refusal can be traced to
    // that argument. The path points into the string above, which outlives the loop.
    const struct
    {
        const char* name;
        const OLECHAR* path;
        DWORD access;
        DWORD disposition;
    } cases[] = {
        {"null path", nullptr, GENERIC_READ, OPEN_EXISTING},
        {"write access", path.c_str(), 0x40000000u, OPEN_EXISTING},
        {"create", path.c_str(), GENERIC_READ, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(CreateFileW(c.path, c.access, 0, nullptr, c.disposition, 0, nullptr), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }

    const HANDLE file = Open(path);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(GetFileSizeEx(file, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // The 5 shows that a refused read writes 0 to the count instead of leaving it untouched.
    DWORD read = 5;
    EXPECT_FALSE(ReadFile(file, nullptr, 1, &read, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(CloseHandle(file));
}

TEST_F(FileReadTest, HandlesOfOtherKindsAreNoFiles)
{
    // The event is a live handle, so the calls below must fail because of its kind and not because
    // it is closed or unknown.
    const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    char buffer[4];
    DWORD read = 0;
    LARGE_INTEGER size{};
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(ReadFile(event, buffer, 4, &read, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(GetFileSizeEx(event, &size));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_TRUE(CloseHandle(event));
}

TEST_F(FileReadTest, TheSeamFailsOnlyTheNextRead)
{
    const HANDLE file = Open(Write("a.txt", "abc"));
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char buffer[4] = {};
    DWORD read = 7;
    // Arms a failure for one read. That read reports the given code and a count of 0 without
    // moving the file position, so the next one still gets all of "abc".
    FailNextReadFile(ERROR_GEN_FAILURE);
    EXPECT_FALSE(ReadFile(file, buffer, 3, &read, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
    EXPECT_EQ(read, 0u);
    ASSERT_TRUE(ReadFile(file, buffer, 3, &read, nullptr)) << "the failed read consumed nothing";
    EXPECT_EQ(std::string(buffer, read), "abc");

    FailNextReadFile(ERROR_ACCESS_DENIED);
    // Zero disarms a failure that no read has used up yet.
    FailNextReadFile(0);
    // The file is already at its end here, so success means 0 bytes read.
    EXPECT_TRUE(ReadFile(file, buffer, 3, &read, nullptr)) << "a withdrawn failure";
    EXPECT_TRUE(CloseHandle(file));
}

TEST(FileErrorCodeTest, SystemErrorsMapToLastErrors)
{
    // Several errno values share one code, so the mapping cannot be reversed. EIO, ELOOP and
    // ENAMETOOLONG all give the general failure.
    const struct
    {
        int errnoValue;
        DWORD error;
    } cases[] = {
        {ENOENT, ERROR_FILE_NOT_FOUND},      {ENOTDIR, ERROR_PATH_NOT_FOUND}, {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
        {ENFILE, ERROR_TOO_MANY_OPEN_FILES}, {EACCES, ERROR_ACCESS_DENIED},   {EPERM, ERROR_ACCESS_DENIED},
        {EISDIR, ERROR_ACCESS_DENIED},       {EIO, ERROR_GEN_FAILURE},        {ELOOP, ERROR_GEN_FAILURE},
        {ENAMETOOLONG, ERROR_GEN_FAILURE},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.errnoValue);
        EXPECT_EQ(Win32ErrorFromErrno(c.errnoValue), c.error);
    }
}

} // namespace
