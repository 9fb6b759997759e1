// LogCapture: the library logger's entries of one test, caught on their way to
// the debug output.
//
//   LogCapture log;                          // warnings and errors from now on
//   ... code that logs ...
//   EXPECT_EQ(log.CountContaining(u"Id overflow -> 0"), 1u);
#pragma once

#include "framework/foundation/DefaultLogger.h"

#include "platform/win32/DebugOutput.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class LogCapture
{
public:
    /// Switches the library logger to the debug output (it stays on) with the warning level.
    LogCapture()
    {
        auto* logger = dynamic_cast<CDefaultLogger*>(GetLogger());
        if (logger)
        {
            logger->OpenDebugOutput(LOG_LEVEL_WARNING);
            logger->SetLevel(LOG_LEVEL_WARNING);
        }
    }

    /// The entries caught so far, one text each.
    std::vector<std::u16string> Entries() const { return m_capture.Texts(); }

    /// How many entries hold `part`.
    std::size_t CountContaining(std::u16string_view part) const
    {
        const auto entries = Entries();
        return static_cast<std::size_t>(
            std::count_if(entries.begin(), entries.end(),
                          [part](const std::u16string& entry) { return entry.find(part) != std::u16string::npos; }));
    }

private:
    DebugOutputCapture m_capture;
};
