// Composition and output of log entries, and the configuration that switches
// the logger on.
//
// The configuration text is parsed by a loader of the logger's own: the
// process-wide loader may log, and logging waits for the lock that a
// configuration holds.
//
// The entry text is composed before the lock is taken; the time stamp is read
// under the lock, so the order of the time stamps is the order of the entries.
// File output is converted to UTF-8 with CR LF line ends and handed to the
// system in one write, so entries of concurrent writers stay whole and a
// failed write is seen by the call that made it.
#include "framework/foundation/DefaultLogger.h"

#include "framework/foundation/AutoLock.h"
#include "framework/foundation/Conversions.h"
#include "framework/foundation/FdtEnums.h"
#include "framework/foundation/NamespaceManager.h"
#include "framework/foundation/XMLDomCalls.h"
#include "framework/foundation/XMLLoaderImpl.h"
#include "framework/foundation/XMLUtilities.h"

#include "platform/com/ComError.h"
#include "platform/com/Utf.h"
#include "platform/win32/CrtText.h"
#include "platform/win32/CurrentThread.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/LocalTime.h"

#include <exception>
#include <string>

namespace {

/// "[yyyy-mm-dd hh:mm:ss.mmm] [TID=id] " for the local time now; the hour is
/// padded with a blank ("%2d"), every other field with zeros.
std::u16string EntryHeader()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    std::u16string header;
    header += u'[';
    header += FormatPadded(now.wYear, 4, u'0');
    header += u'-';
    header += FormatPadded(now.wMonth, 2, u'0');
    header += u'-';
    header += FormatPadded(now.wDay, 2, u'0');
    header += u' ';
    header += FormatPadded(now.wHour, 2, u' ');
    header += u':';
    header += FormatPadded(now.wMinute, 2, u'0');
    header += u':';
    header += FormatPadded(now.wSecond, 2, u'0');
    header += u'.';
    header += FormatPadded(now.wMilliseconds, 3, u'0');
    header += u"] [TID=";
    header += FormatUInt32(GetCurrentThreadId());
    header += u"] ";
    return header;
}

/// The bytes of the text in the file: UTF-8, every line feed as CR LF.
std::string FileBytes(std::u16string_view text)
{
    const std::string utf8 = Utf16ToUtf8(text);
    std::string bytes;
    bytes.reserve(utf8.size() + utf8.size() / 16 + 8);
    for (char c : utf8)
    {
        if (c == '\n')
            bytes += '\r';
        bytes += c;
    }
    return bytes;
}

} // namespace

CDefaultLogger::CDefaultLogger()
{
    InitializeCriticalSection(&m_cs);
}

CDefaultLogger::~CDefaultLogger()
{
    CloseFileDescriptor(m_file);
    DeleteCriticalSection(&m_cs);
}

bool CDefaultLogger::Write(const _bstr_t& text)
{
    if (!m_initialized.load())
        return false;
    try
    {
        std::u16string entry(text.view());
        entry += u'\n';
        CAutoLock lock(&m_cs);
        return WriteEntry(entry);
    }
    catch (...)
    {
        return false;
    }
}

bool CDefaultLogger::Log(int level, const _bstr_t& prefix, const _bstr_t& location, const _bstr_t& message,
                         const _bstr_t& details)
{
    if (!m_initialized.load() || m_level.load() < level)
        return false;
    try
    {
        std::u16string entry(u"Level: ");
        entry += FormatInt32(level);
        if (prefix.length() > 0)
        {
            entry += u", ";
            entry += prefix.view();
        }
        entry += u'\n';
        entry += location.view();
        entry += u'\n';
        entry += message.view();
        entry += u'\n';
        entry += details.view();
        entry += u'\n';
        CAutoLock lock(&m_cs);
        return WriteEntry(entry);
    }
    catch (...)
    {
        return false;
    }
}

bool CDefaultLogger::Initialize(const _bstr_t& configuration)
{
    CAutoLock lock(&m_cs);
    if (m_initialized.load())
        return true;
    try
    {
        CXMLLoaderImpl loader;
        IXMLDOMDocument2Ptr document;
        loader.LoadFromString(document, configuration, false, CNullNamespaceManager());
        // Output and level are read first, so that the logger is switched on with
        // its final level: a writer on another thread never sees the old one.
        int level = m_level.load();
        (void)ConfiguredLevel(document, level);
        const IXMLDOMNodePtr outFile = XMLDomCalls::SelectFirst(document, u"//Configuration/@outFile");
        if (!outFile)
        {
            (void)OpenDebugOutput(level);
        }
        else
        {
            const bool truncate = CXMLUtilities::GetNodeValue(document, u"//@truncate", false) == _bstr_t(u"1");
            if (!OpenFile(OpenFileForWriting(XMLDomCalls::NodeText(outFile), truncate), level))
                SetLevel(level);
        }
    }
    catch (...)
    {
        // An unusable configuration is no error of the caller's: the logger
        // stays as far as it got, and the next call tries again if it is off.
    }
    return m_initialized.load();
}

void CDefaultLogger::ReadLogLevel(IXMLDOMDocument2* configuration)
{
    int level = LOG_LEVEL_ERROR;
    if (ConfiguredLevel(configuration, level))
        SetLevel(level);
}

bool CDefaultLogger::ConfiguredLevel(IXMLDOMDocument2* configuration, int& level)
{
    const IXMLDOMNodePtr attribute = XMLDomCalls::SelectFirst(configuration, u"//Configuration/@logLevel");
    if (!attribute)
        return false;
    const _bstr_t value = XMLDomCalls::NodeText(attribute);
    LogLevel named = LOG_LEVEL_ERROR;
    LogLevelFromString(value, named);
    level = named;
    try
    {
        const BYTE number = CConversions::to_byte(value, 10);
        if (number >= LOG_LEVEL_ERROR && number <= LOG_LEVEL_LIBRARY_TRACE)
            level = number;
    }
    catch (const std::exception&)
    {
        // Not a number: the name decides.
    }
    return true;
}

bool CDefaultLogger::OpenFile(int file, int level)
{
    CAutoLock lock(&m_cs);
    if (m_initialized.load())
    {
        CloseFileDescriptor(file);
        return true;
    }
    if (file == INVALID_FILE_DESCRIPTOR)
        return false;
    m_file = file;
    m_level.store(level);
    m_initialized.store(true);
    return true;
}

bool CDefaultLogger::OpenDebugOutput(int level)
{
    CAutoLock lock(&m_cs);
    if (!m_initialized.load())
    {
        m_level.store(level);
        m_initialized.store(true);
    }
    return true;
}

void CDefaultLogger::SetLevel(int level)
{
    CAutoLock lock(&m_cs);
    m_level.store(level);
}

bool CDefaultLogger::WriteEntry(std::u16string_view entry)
{
    std::u16string text = EntryHeader();
    text += entry;
    if (m_file != INVALID_FILE_DESCRIPTOR)
    {
        const std::string bytes = FileBytes(text);
        return WriteFileBytes(m_file, bytes.data(), static_cast<DWORD>(bytes.size())) != FALSE;
    }
    OutputDebugStringW(text.c_str());
    return true;
}
