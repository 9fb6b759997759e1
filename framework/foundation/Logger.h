// The process-wide logger of a business-object library.
//
// Every subsystem writes its entries through `GetLogger()`: errors from the
// catch sets at level 1, warnings and information in between, the entry trace
// of every FDT call at level 5. The logger writes nothing until a configuration
// has switched it on; an entry is written when its level is at or below the
// configured one. No logging call throws.
//
//   GetLogger()->Log(LOG_LEVEL_ERROR, tag, FormatLocation(u"CDTMBase::Init", u"DTMBase", __LINE__),
//                    u"COM exception", report);
#pragma once

#include "platform/com/Bstr.h"

/// Levels of log entries, named as the configuration names them.
enum LogLevel : int
{
    LOG_LEVEL_ERROR = 1,
    LOG_LEVEL_WARNING = 2, ///< the level before any configuration
    LOG_LEVEL_INFO = 3,
    LOG_LEVEL_TRACE = 4,
    LOG_LEVEL_LIBRARY_TRACE = 5,
};

/// The abstract logger. Safe to call from any thread; each entry is written
/// whole, so entries of different threads never interleave.
class CLogger
{
public:
    /// Writes the entry header, `text` and one line feed, without a level
    /// test. False when the logger is off or the entry could not be written.
    virtual bool Write(const _bstr_t& text) = 0;

    /// Writes one four-line entry (level and prefix, location, message,
    /// details). An empty prefix adds no ", ". True only when the entry was
    /// written; false when the logger is off, the level is filtered out or
    /// the output failed.
    virtual bool Log(int level, const _bstr_t& prefix, const _bstr_t& location, const _bstr_t& message,
                     const _bstr_t& details) = 0;

    /// Switches the logger on from a configuration text the first time it
    /// succeeds; afterwards changes nothing and returns true. Answers whether
    /// the logger is on. Never throws.
    virtual bool Initialize(const _bstr_t& configuration) = 0;

    virtual ~CLogger() = default;
};

/// The library's one logger; never null. Defined with the other process-wide
/// objects of the library.
CLogger* GetLogger();
