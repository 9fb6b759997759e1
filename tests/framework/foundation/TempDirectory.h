// TempDirectory: a fresh folder for the files of one test, removed with its
// contents when the test ends.
//
//   TempDirectory folder;
//   const _bstr_t path = folder.Write("strings.bin", bytes);
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Utf.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

class TempDirectory
{
public:
    TempDirectory()
        : m_path(std::filesystem::temp_directory_path() /
                 ("dtm-test-" + std::to_string(std::random_device{}()) + "-" + std::to_string(std::random_device{}())))
    {
        std::filesystem::create_directories(m_path);
    }
    ~TempDirectory()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

    /// The path of `name` in the folder, as the framework takes it.
    _bstr_t PathOf(const std::string& name) const { return _bstr_t(Utf8ToUtf16((m_path / name).string()).c_str()); }

    /// Writes `bytes` to `name` (replacing it) and answers its path.
    _bstr_t Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(m_path / name, std::ios::binary | std::ios::trunc) << bytes;
        return PathOf(name);
    }

    /// The bytes of `name`; empty when it is missing.
    std::string Read(const std::string& name) const
    {
        std::ifstream in(m_path / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    const std::filesystem::path m_path;
};
