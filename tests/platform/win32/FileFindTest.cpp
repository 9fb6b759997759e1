// Listing directories through find handles: order, attributes of links and
// folders, the pattern rules and the errors of folders that cannot be read.
#include "platform/win32/FileFind.h"

#include "platform/com/Utf.h"
#include "platform/win32/FileRead.h"
#include "platform/win32/KernelObjects.h"
#include "platform/win32/LastError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Builds real files, folders and links in a temporary folder and lists them through the find
// functions. Names and attributes are gathered into comparable entries, so a whole listing, order
// included, is checked in one comparison. Other tests check the error codes for folders that
// cannot be listed, for bad arguments and for handles of the wrong kind or already closed. Each
// test has its own folder, which the fixture removes again.
struct Listed
{
    std::string name;
    DWORD attributes;
    bool operator==(const Listed&) const = default;
};

// Lets a failed comparison print readable entries, with the attribute bits in hexadecimal.
std::ostream& operator<<(std::ostream& out, const Listed& entry)
{
    return out << entry.name << ":" << std::hex << entry.attributes;
}

class FileFindTest : public testing::Test
{
protected:
    // The random suffix keeps test processes running at the same time out of each other's folders.
    FileFindTest() : m_folder(fs::temp_directory_path() / ("dtm-filefind-" + std::to_string(std::random_device{}())))
    {
        fs::create_directories(m_folder);
    }
    ~FileFindTest() override
    {
        std::error_code ignored;
        // A folder without permissions could not be emptied, so they are given back before the
        // removal. Tests that make no such folder only cause an error here, which is ignored.
        fs::permissions(m_folder / "closed", fs::perms::owner_all, ignored);
        fs::remove_all(m_folder, ignored);
    }

    void File(const std::string& name, const std::string& bytes = "") const
    {
        // The temporary stream closes at the end of the statement, so the bytes are written before
        // a listing starts.
        std::ofstream(m_folder / name, std::ios::binary) << bytes;
    }
    std::u16string Pattern(const std::string& relative) const { return Utf8ToUtf16((m_folder / relative).string()); }

    /// Every entry of the pattern's listing; empty when FindFirstFileW fails.
    static std::vector<Listed> List(const std::u16string& pattern)
    {
        std::vector<Listed> entries;
        WIN32_FIND_DATAW data{};
        const HANDLE find = FindFirstFileW(pattern.c_str(), &data);
        if (find == INVALID_HANDLE_VALUE)
            return entries;
        // FindFirstFileW has already filled in the first entry, so it is stored before the next
        // one is asked for.
        do
            entries.push_back({Utf16ToUtf8(data.cFileName), data.dwFileAttributes});
        while (FindNextFileW(find, &data));
        // Read before FindClose, which could change the last error. This code tells the normal end
        // of a listing from a failure midway.
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
        EXPECT_TRUE(FindClose(find));
        return entries;
    }

    const fs::path m_folder;
};

constexpr DWORD kDirectory = FILE_ATTRIBUTE_DIRECTORY;
constexpr DWORD kLink = FILE_ATTRIBUTE_REPARSE_POINT;
constexpr DWORD kFile = FILE_ATTRIBUTE_NORMAL;

TEST_F(FileFindTest, EntriesComeDotsFirstThenSortedIgnoringCaseWithLinksMarked)
{
    File("beta", "12345");
    File("Zeta");
    File("alpha");
    File("Alpha");
    File("!bang");
    fs::create_directory(m_folder / "gamma");
    fs::create_directory_symlink(m_folder / "gamma", m_folder / "linkdir");
    fs::create_symlink(m_folder / "beta", m_folder / "linkfile");
    fs::create_symlink(m_folder / "missing", m_folder / "broken");

    // Ignoring case puts "Zeta" last, where plain byte order would put it before "alpha"; names
    // equal but for case come capital first. A link to a folder carries both bits, while a link to
    // a file and a broken link carry the link bit alone.
    const std::vector<Listed> expected = {
        {".", kDirectory},   {"..", kDirectory},    {"!bang", kFile},
        {"Alpha", kFile},    {"alpha", kFile},      {"beta", kFile},
        {"broken", kLink},   {"gamma", kDirectory}, {"linkdir", kDirectory | kLink},
        {"linkfile", kLink}, {"Zeta", kFile},
    };
    EXPECT_EQ(List(Pattern("*")), expected);

    WIN32_FIND_DATAW data{};
    const HANDLE find = FindFirstFileW(Pattern("*").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    // The assertion ends the test if the listing runs out before "beta", so the loop cannot spin
    // forever.
    while (Utf16ToUtf8(data.cFileName) != "beta")
        ASSERT_TRUE(FindNextFileW(find, &data));
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    EXPECT_TRUE(FindClose(find));
}

TEST_F(FileFindTest, BothSeparatorsEndTheFolderOfThePattern)
{
    File("one.xml");
    // Joined as a string, because a path on this platform treats the backslash as an ordinary
    // character of a name.
    const std::u16string withBackslash = Utf8ToUtf16(m_folder.string() + "\\*");
    for (const std::u16string& pattern : {Pattern("*"), withBackslash})
    {
        SCOPED_TRACE(Utf16ToUtf8(pattern));
        const std::vector<Listed> expected = {{".", kDirectory}, {"..", kDirectory}, {"one.xml", kFile}};
        EXPECT_EQ(List(pattern), expected);
    }
}

TEST_F(FileFindTest, FoldersThatCannotBeListedAndBadArgumentsGiveNoHandle)
{
    File("plain");
    fs::create_directory(m_folder / "closed");
    fs::permissions(m_folder / "closed", fs::perms::none);
    std::error_code denied;
    // Finds out whether the missing permissions really stop this user; the superuser can read the
    // folder regardless, and the access case is then skipped.
    fs::directory_iterator probe(m_folder / "closed", denied);
    const bool permissionsEnforced = static_cast<bool>(denied);

    struct Case
    {
        std::u16string pattern;
        DWORD error;
        bool needsPermissions;
    };
    // A missing folder and a plain file used as a folder give the same error. The last two
    // patterns name a readable folder but do not end in a bare "*", so they are refused as
    // arguments.
    const Case cases[] = {
        {Pattern("missing/*"), ERROR_PATH_NOT_FOUND, false}, {Pattern("plain/*"), ERROR_PATH_NOT_FOUND, false},
        {Pattern("closed/*"), ERROR_ACCESS_DENIED, true},    {Pattern("*.xml"), ERROR_INVALID_PARAMETER, false},
        {Pattern(""), ERROR_INVALID_PARAMETER, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Utf16ToUtf8(c.pattern));
        if (c.needsPermissions && !permissionsEnforced)
            continue; // run as a user whom permissions do not stop
        WIN32_FIND_DATAW data{};
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(FindFirstFileW(c.pattern.c_str(), &data), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
    }
    WIN32_FIND_DATAW data{};
    EXPECT_EQ(FindFirstFileW(nullptr, &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(FindFirstFileW(Pattern("*").c_str(), nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(FileFindTest, OnlyFindHandlesAreWalkedAndClosed)
{
    WIN32_FIND_DATAW data{};
    const HANDLE find = FindFirstFileW(Pattern("*").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    // A null result buffer is refused without closing the handle, which is still closed
    // successfully further down.
    EXPECT_FALSE(FindNextFileW(find, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // A live handle of another kind. The find functions must refuse it and leave it open, as the
    // successful CloseHandle shows.
    const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_FALSE(FindNextFileW(event, &data));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FindClose(event));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_TRUE(CloseHandle(event));

    EXPECT_TRUE(FindClose(find));
    // Once closed, the handle is refused by a second close and by a further step alike.
    EXPECT_FALSE(FindClose(find));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FindNextFileW(find, &data));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

} // namespace
