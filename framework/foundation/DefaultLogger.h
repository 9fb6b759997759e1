// CDefaultLogger: the logger behind GetLogger, writing to a file or to the
// debug output.
//
// Each entry starts with a header "[yyyy-mm-dd hh:mm:ss.mmm] [TID=id] " (the
// hour padded with a blank) and is written whole under the logger's lock. In a
// file every entry is UTF-8 with CR LF for each line feed and goes to the
// system in one write; without a file each entry is one debug-output text.
// Off until it is opened; once on, it stays on with the same output.
//
//   GetLogger()->Initialize(u"<Configuration outFile='/opt/dtm/log.txt' logLevel='LOG_LEVEL_LIBRARY_TRACE' />");
//
//   CDefaultLogger logger;
//   logger.OpenFile(OpenFileForWriting(u"log.txt", false), LOG_LEVEL_TRACE);
//   logger.Log(LOG_LEVEL_ERROR, u"TMX330", location, u"COM exception", report);
#pragma once

#include "framework/foundation/Logger.h"

#include "platform/win32/CriticalSection.h"
#include "platform/win32/FileWrite.h"
#include "platform/xml/MsXml.h"

#include <atomic>
#include <string_view>

/// Thread-safe. The level filter reads two atomics without the lock, so a
/// filtered entry costs one comparison.
class CDefaultLogger final : public CLogger
{
public:
    /// Off, level LOG_LEVEL_WARNING, no file.
    CDefaultLogger();
    ~CDefaultLogger() override;
    CDefaultLogger(const CDefaultLogger&) = delete;
    CDefaultLogger& operator=(const CDefaultLogger&) = delete;

    bool Write(const _bstr_t& text) override;
    bool Log(int level, const _bstr_t& prefix, const _bstr_t& location, const _bstr_t& message,
             const _bstr_t& details) override;
    /// Configures the logger from a text "<Configuration outFile='path'
    /// logLevel='LOG_LEVEL_TRACE' truncate='1'/>" unless it is on already
    /// (then true and nothing changes). Without outFile the entries go to the
    /// debug output; a file that cannot be opened, or a text that does not
    /// parse, leaves the logger off, and a later call tries again. truncate
    /// "1" empties the file, anything else appends. The level is read also
    /// when the file could not be opened. Never throws; answers whether the
    /// logger is on.
    bool Initialize(const _bstr_t& configuration) override;

    /// Sets the level from "//Configuration/@logLevel" of `configuration`: a
    /// level name (exact case; any other text gives LOG_LEVEL_ERROR), replaced
    /// by the value as a decimal number when that is 1 to 5. Without the
    /// attribute the level stays. DOM failures raise _com_error.
    void ReadLogLevel(IXMLDOMDocument2* configuration);

    /// Switches the logger on with `level`, writing to `file`, an open
    /// descriptor that the logger takes over and closes at its destruction.
    /// INVALID_FILE_DESCRIPTOR (a file that could not be opened) leaves the
    /// logger as it is and answers whether it is on. When the logger is
    /// already on, nothing changes and `file` is closed. Answers whether the
    /// logger is on afterwards.
    bool OpenFile(int file, int level);
    /// Switches the logger on with `level`, writing to the debug output.
    /// Nothing changes when it is already on. Answers true.
    bool OpenDebugOutput(int level);
    /// Sets the level entries are filtered by, whether the logger is on or not.
    void SetLevel(int level);

private:
    /// The level "//Configuration/@logLevel" of `configuration` names (see
    /// ReadLogLevel) in `level`; false, with `level` unchanged, without the
    /// attribute. DOM failures raise _com_error.
    static bool ConfiguredLevel(IXMLDOMDocument2* configuration, int& level);
    /// Writes the header and `entry`; false when the output failed. Called
    /// with m_cs held.
    bool WriteEntry(std::u16string_view entry);

    CRITICAL_SECTION m_cs;
    int m_file = INVALID_FILE_DESCRIPTOR;        // guarded by m_cs; none: debug output
    std::atomic<bool> m_initialized{false};      // written under m_cs
    std::atomic<int> m_level{LOG_LEVEL_WARNING}; // written under m_cs
};
