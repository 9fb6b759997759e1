// Test helpers for the class registry and library loading: a private
// temporary directory with files of known modes, running dtmreg, and looking
// at what the process has loaded and what a library exports.
//
//   PrivateDirectory dir;                                   // mode 0700, removed at the end
//   std::string lib = dir.Copy(REGTEST_A_PATH, "lib/libRegTestA.so");
//   CommandResult r = RunDtmreg({"register", "--registry", dir.Path("classes"), lib});
#pragma once

#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

/// A new directory under the system's temporary directory, removed with everything in it.
class PrivateDirectory
{
public:
    PrivateDirectory()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "dtm-registry-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            m_root = pattern;
        EXPECT_FALSE(m_root.empty()) << "mkdtemp failed";
        ::chmod(m_root.c_str(), 0700);
    }
    ~PrivateDirectory()
    {
        std::error_code ignored;
        if (!m_root.empty())
            std::filesystem::remove_all(m_root, ignored);
    }
    PrivateDirectory(const PrivateDirectory&) = delete;
    PrivateDirectory& operator=(const PrivateDirectory&) = delete;

    /// The absolute path of `relative` inside the directory.
    std::string Path(const std::string& relative = {}) const
    {
        return relative.empty() ? m_root : m_root + "/" + relative;
    }

    /// Makes the directory `relative` (and its parents) with mode `mode`.
    std::string MakeDirectory(const std::string& relative, mode_t mode = 0755) const
    {
        const std::string path = Path(relative);
        std::filesystem::create_directories(path);
        ::chmod(path.c_str(), mode);
        return path;
    }

    /// Copies `source` to `relative` (parents made with mode 0755) with mode `mode`.
    std::string Copy(const std::string& source, const std::string& relative, mode_t mode = 0755) const
    {
        const std::string path = Path(relative);
        MakeParents(path);
        std::filesystem::copy_file(source, path, std::filesystem::copy_options::overwrite_existing);
        ::chmod(path.c_str(), mode);
        return path;
    }

    /// Writes `text` to `relative` with mode `mode`.
    std::string Write(const std::string& relative, const std::string& text, mode_t mode = 0644) const
    {
        const std::string path = Path(relative);
        MakeParents(path);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        ::chmod(path.c_str(), mode);
        return path;
    }

private:
    static void MakeParents(const std::string& path)
    {
        const std::filesystem::path parent = std::filesystem::path(path).parent_path();
        if (!std::filesystem::exists(parent))
        {
            std::filesystem::create_directories(parent);
            ::chmod(parent.c_str(), 0755);
        }
    }

    std::string m_root;
};

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct CommandResult
{
    int status = -1;
    std::string output; ///< standard output and error together
};

/// Runs `command` through the shell and collects its output.
inline CommandResult RunCommand(const std::string& command)
{
    CommandResult result;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        result.output += buffer;
    int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

/// Runs the dtmreg tool with `arguments`.
inline CommandResult RunDtmreg(const std::vector<std::string>& arguments)
{
    std::string command = Quoted(DTMREG_PATH);
    for (const std::string& argument : arguments)
    {
        command += " ";
        command += Quoted(argument);
    }
    return RunCommand(command);
}

/// Whether the library file at `path` is mapped into this process.
inline bool IsLibraryLoaded(const std::string& path)
{
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        ::dlclose(handle);
    return handle != nullptr;
}

/// What the loaded library at `path` answers to DllCanUnloadNow; -1 when it is not loaded.
inline long CanUnloadNow(const std::string& path)
{
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return -1;
    using CanUnload = int (*)();
    auto canUnload = reinterpret_cast<CanUnload>(::dlsym(handle, "DllCanUnloadNow"));
    long result = canUnload ? canUnload() : -1;
    ::dlclose(handle);
    return result;
}

/// The names of the dynamic symbols the library file defines.
inline std::set<std::string> DefinedDynamicSymbols(const std::string& path)
{
    std::set<std::string> names;
    CommandResult listing = RunCommand("nm -D --defined-only " + Quoted(path));
    EXPECT_EQ(listing.status, 0) << listing.output;
    std::istringstream lines(listing.output);
    for (std::string line; std::getline(lines, line);)
    {
        std::istringstream fields(line);
        std::string address, type, name;
        if (fields >> address >> type >> name)
            names.insert(name);
    }
    return names;
}

/// Checks that a component exports its four entry points and otherwise only
/// the symbols of the exception interface IBaseExceptionAdapter.
inline void ExpectComponentExports(const std::string& path)
{
    SCOPED_TRACE(path);
    const std::set<std::string> entryPoints = {"DllGetClassObject", "DllCanUnloadNow", "DllRegisterServer",
                                               "DllUnregisterServer"};
    const std::set<std::string> symbols = DefinedDynamicSymbols(path);
    for (const std::string& entryPoint : entryPoints)
        EXPECT_EQ(symbols.count(entryPoint), 1u) << entryPoint << " is not exported";
    for (const std::string& symbol : symbols)
    {
        const bool adapter = symbol.find("21IBaseExceptionAdapter") != std::string::npos;
        EXPECT_TRUE(entryPoints.count(symbol) == 1 || adapter) << symbol << " is exported";
    }
}
